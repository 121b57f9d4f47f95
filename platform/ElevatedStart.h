// Starting a downloaded installer so that it outlives the launcher: by its
// absolute path, with exactly the given arguments, standard input and output
// on /dev/null and in a session of its own, either directly or as the
// super user through the desktop's elevation prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Adds execute permission for the file's owner and keeps every other bit.
// False when path is not a regular file or cannot be changed.
bool MakeExecutableForOwner(std::wstring_view path);

// True once the program runs: the start failed when it cannot be executed.
bool StartDetached(std::wstring_view path, const std::vector<std::wstring>& arguments);

// The same through elevationProgram (pkexec; looked up on PATH when the name
// holds no "/"), which asks the user. Waits while the user is asked. True
// only once elevation was granted and the program is started as the super
// user; a refused or failed authentication or a missing elevationProgram
// gives false.
bool StartDetachedElevated(std::wstring_view path, const std::vector<std::wstring>& arguments,
                           std::wstring_view elevationProgram);

} // namespace plat
