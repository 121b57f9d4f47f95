// kelvo-post's entry on the Linux desktop.
#include "tools/kelvo-post/PostCommand.h"

int main(int argc, char** argv) {
    return RunPostCommand(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
