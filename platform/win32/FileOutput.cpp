/*
 * Writes files on Windows, taking UTF-8 paths and widening each one before the system call, with
 * the opaque OutputFile carrying the file's HANDLE. KindOfPath tells a regular file from a missing
 * path or from a folder or device. CreateNewOutput makes a file only where none exists,
 * OpenExistingOutput reopens one, and WriteOutput and CloseOutput work on the handle either
 * returns. MoveOutputOver can then put the finished file in the place of another, and DeleteOutput
 * removes one.
 */
#include "platform/FileOutput.h"

#include "platform/TextCodec.h"
#include "platform/win32/Win32.h"

namespace plat {

namespace {

HANDLE HandleOf(OutputFile file) {
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

PathKind KindOfPath(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::PATH_MISSING;
    }
    // Folders and devices count as other; read-only or hidden files are still regular.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return PathKind::PATH_OTHER;
    }
    return PathKind::PATH_REGULAR_FILE;
}

// For "C:\dir\a.txt" the last separator is at index 6, giving 7; "C:name" gives 2; "name" gives 0.
std::size_t FileNameOffset(const std::string& path) {
    // Both separators name folders here, and a drive prefix ("C:name") too.
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Fails when the file does not exist; others may keep reading and writing it meanwhile.
OutputFile OpenExistingOutput(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    const HANDLE file =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    return file == INVALID_HANDLE_VALUE ? INVALID_OUTPUT : reinterpret_cast<OutputFile>(file);
}

OutputFile CreateNewOutput(const std::string& path, bool& exists) {
    const std::wstring wide = Utf8ToWide(path);
    // Not inherited by the installer the launcher starts, which would
    // otherwise keep the file open past the move.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Lets the caller tell an existing file apart from any other failure.
        exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return INVALID_OUTPUT;
    }
    exists = false;
    return reinterpret_cast<OutputFile>(file);
}

bool WriteOutput(OutputFile file, const char* data, std::size_t length) {
    while (length > 0) {
        // WriteFile takes a DWORD length, so at most 2^30 bytes go per call: 3 GiB takes three
        // calls. A call that writes nothing counts as failure, so the loop always ends.
        const DWORD piece = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!::WriteFile(HandleOf(file), data, piece, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool CloseOutput(OutputFile file) {
    return ::CloseHandle(HandleOf(file)) != FALSE;
}

bool MoveOutputOver(const std::string& from, const std::string& to) {
    const std::wstring source = Utf8ToWide(from);
    const std::wstring target = Utf8ToWide(to);
    // Replaces the target if it exists.
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void DeleteOutput(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    // DeleteFileW refuses folders on its own.
    ::DeleteFileW(wide.c_str());
}

} // namespace plat
