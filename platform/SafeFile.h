// Whole-file reads and crash-safe whole-file replacement, for small files
// that several launcher processes may update at once.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum class FileReadResult { FILE_READ_OK, FILE_READ_MISSING, FILE_READ_FAILED };

// Reads every byte of path. A missing file is told apart from one that
// exists but cannot be read, so that a writer never mistakes an unreadable
// file for an empty one and overwrites it.
FileReadResult ReadWholeFile(const std::wstring& path, std::string& bytes);

// Writes bytes to a new file beside path, flushes it to the disk and renames
// it over path, so readers see either the old or the new file, never a
// partial one. The mode of an existing file is kept. False when any step
// fails; path is then untouched.
bool ReplaceFileAtomically(const std::wstring& path, const std::string& bytes);

// An exclusive advisory lock on lockPath (created when missing), held until
// the object is destroyed. Blocks while another holder, in this or another
// process, has it. The system drops the lock of a process that is killed.
class CFileLock {
public:
    explicit CFileLock(const std::wstring& lockPath);
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    bool IsHeld() const { return Handle >= 0; }

private:
    // The open lock file: a descriptor, or a Windows HANDLE (whose invalid
    // value is -1 too).
    std::intptr_t Handle = -1;
};

} // namespace plat
