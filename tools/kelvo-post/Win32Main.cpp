// kelvo-post's entry on Windows, where the command line arrives in UTF-16.
// Anything that is not plain ASCII cannot be a decimal number, so it is
// passed on as a character the parser refuses.
#include "tools/kelvo-post/PostCommand.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string argument;
        for (const wchar_t* c = argv[i]; *c != L'\0'; ++c) {
            argument += *c < 0x80 ? static_cast<char>(*c) : '?';
        }
        arguments.push_back(argument);
    }
    return RunPostCommand(arguments);
}
