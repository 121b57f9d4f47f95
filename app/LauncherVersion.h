// The launcher's own version number, kept apart so that code which only
// compares versions needs nothing else of the application core.
#pragma once

// Sent with the login address and compared with the update descriptor.
inline constexpr int LAUNCHER_VERSION = 1000;
