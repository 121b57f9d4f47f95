// Process entry of the launcher on the Linux desktop. The toolkit is
// started by the platform layer itself; resources are compiled in, so
// there is no module handle to pass.
#include "app/Main.h"

int main() {
    return LauncherMain(nullptr);
}
