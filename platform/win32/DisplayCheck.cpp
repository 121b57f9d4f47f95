#include "platform/DisplayCheck.h"

namespace plat {

// Windows always has a desktop in a user's session; a program started by a
// service or over a remote shell without one lands here.
std::string DescribeMissingDisplay() {
    return "no interactive desktop to show windows on: start the launcher in a user's session";
}

} // namespace plat
