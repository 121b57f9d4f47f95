// The few file operations a download needs to put a body on disk: exclusive
// creation of a temporary file, writing, closing with the disk's verdict, and
// moving the finished file over its destination. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// An open file being written; INVALID_OUTPUT when none.
using OutputFile = std::intptr_t;
constexpr OutputFile INVALID_OUTPUT = -1;

enum class PathKind { PATH_MISSING, PATH_REGULAR_FILE, PATH_OTHER };

// What is at path: nothing, a regular file, or anything else (a folder, a
// device, a pipe).
PathKind KindOfPath(const std::string& path);

// Where the file name begins in path: just after its last folder separator,
// or 0 when it names no folder.
std::size_t FileNameOffset(const std::string& path);

// Opens an existing path for writing without creating or truncating it.
OutputFile OpenExistingOutput(const std::string& path);

// Creates path for writing, failing when anything is there already; exists is
// set when that was the reason.
OutputFile CreateNewOutput(const std::string& path, bool& exists);

// Writes every byte, resuming after partial writes. False on any failure.
bool WriteOutput(OutputFile file, const char* data, std::size_t length);

// Closes file; false when the system reports that written data did not make
// it (some file systems only say so here).
bool CloseOutput(OutputFile file);

// Puts the file at from in place of to, replacing what is there in one step.
bool MoveOutputOver(const std::string& from, const std::string& to);

// Deletes a file; a folder of that name is left alone. Failures are silent.
void DeleteOutput(const std::string& path);

} // namespace plat
