#include "platform/DisplayCheck.h"

#include <cstdlib>

namespace plat {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

std::string DescribeMissingDisplay() {
    const std::string display = Environment("DISPLAY");
    const bool wayland =
        !Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland";
    if (display.empty()) {
        // The windows place themselves, which a Wayland compositor does not
        // allow its clients; XWayland is the way in.
        return wayland ? "this Wayland session has no XWayland (DISPLAY is not set); "
                         "the launcher needs an X11 display"
                       : "no X11 display: DISPLAY is not set";
    }
    return "cannot open the X11 display \"" + display + "\"" +
           (wayland ? " (is XWayland running?)" : "");
}

} // namespace plat
