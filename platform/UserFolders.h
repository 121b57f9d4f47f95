// Per-user folders that survive between runs.
#pragma once

#include <string>

namespace plat {

// The user's roaming application-data folder: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share, where the home folder comes from $HOME
// (absolute) or the user's account entry. False, with out untouched, when
// no such folder can be determined. The folder need not exist yet. On
// Windows: %APPDATA% when it is an absolute path, else the roaming
// application-data known folder.
bool GetRoamingDataFolder(std::wstring& out);

// The user's configuration folder: $XDG_CONFIG_HOME when absolute, else
// ~/.config, found the same way as above.
bool GetUserConfigFolder(std::wstring& out);

} // namespace plat
