// Starting the launcher when the user logs in: an XDG autostart entry on the
// Linux desktop, the per-user Run key on Windows. The entry runs the quoted
// executable path with /autorun.
#pragma once

#include <string>

namespace plat {

// Whether an entry exists under the launcher's name, whatever it holds, so a
// hand-edited entry still shows as enabled and can be removed.
bool IsAutoStartEnabled();
// Writes the entry for executablePath; false when the path cannot be
// carried by the entry or writing fails.
bool AddAutoStart(const std::wstring& executablePath);
// False when there was no entry to remove.
bool RemoveAutoStart();
// Where the entry lives: the autostart file's path, or the Run key's value
// written as "HKEY_CURRENT_USER\...\Run\kelvoVarnhold". Empty when the
// user's folders cannot be found.
std::wstring GetAutoStartEntryPath();

} // namespace plat
