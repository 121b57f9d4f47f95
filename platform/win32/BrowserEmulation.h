// The document mode of the WebBrowser control in this program. Without a
// per-program setting the control renders every page as a browser of many
// versions ago did, in which today's pages break; the per-user feature
// value for the program's file name lifts that.
#pragma once

#include <string>
#include <windows.h>

namespace plat::win32 {

// The feature value for the engine whose major version is given: its
// highest standards mode, forced whatever the page declares. 0 for an engine
// too old to have one.
DWORD EmulationModeFor(unsigned engineMajorVersion);

// The installed engine's major version from the system's registry, 0 when
// it cannot be read.
unsigned InstalledEngineMajorVersion();

// Writes the per-user value for exeName (a file name like "launcher.exe")
// unless it already holds mode. True when the value is mode afterwards.
bool SetEmulationMode(const std::wstring& exeName, DWORD mode);

// Once per process, before the first control is made: the running
// program's own file name gets the installed engine's highest mode.
void EnsureBrowserEmulation();

} // namespace plat::win32
