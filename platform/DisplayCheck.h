// What the launcher tells the user when InitializePlatform finds no display
// it can use.
#pragma once

#include <string>

namespace plat {

// One line, without a trailing line break, naming what is missing: no
// display at all, a Wayland session without the X11 compatibility server,
// or a display that could not be opened (with its name).
std::string DescribeMissingDisplay();

} // namespace plat
