#include "platform/SafeFile.h"

#include "platform/win32/Win32.h"

#include <atomic>
#include <string>

namespace plat {
namespace {

// Other programs (a virus scanner, an editor, the profile functions of an
// older launcher) may hold a file open for a moment without letting others
// in; such a refusal passes, so it is waited out for a while.
constexpr int BUSY_RETRIES = 100;
constexpr DWORD BUSY_WAIT_MS = 20;

bool IsBusy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Replacing a file that another program holds open without letting it be
// renamed is refused as access denied; that passes too. Opening a file
// refused so is a matter of rights and is not waited for.
bool IsReplaceBusy(DWORD error) {
    return IsBusy(error) || error == ERROR_ACCESS_DENIED;
}

// Readers and lock holders let others read, write, and rename or delete the
// file, so a writer's replacement is never refused because of them.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenWaiting(const std::wstring& path, DWORD access, DWORD disposition) {
    for (int attempt = 0;; ++attempt) {
        HANDLE file = CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || attempt >= BUSY_RETRIES || !IsBusy(GetLastError())) {
            return file;
        }
        Sleep(BUSY_WAIT_MS);
    }
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

FileReadResult ReadWholeFile(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    HANDLE file = OpenWaiting(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? FileReadResult::FILE_READ_MISSING
                   : FileReadResult::FILE_READ_FAILED;
    }
    char buffer[8192];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            CloseHandle(file);
            bytes.clear();
            return FileReadResult::FILE_READ_FAILED;
        }
        if (read == 0) {
            break;
        }
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return FileReadResult::FILE_READ_OK;
}

bool ReplaceFileAtomically(const std::wstring& path, const std::string& bytes) {
    // A read-only file stays protected, as the profile functions leave it.
    const DWORD existing = GetFileAttributesW(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
        return false;
    }
    static std::atomic<unsigned> counter{0};
    const std::wstring temp = path + L".tmp." + std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(counter.fetch_add(1));
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // The existing file's hidden and system marks are kept, as its mode is
    // on other systems.
    if (ok && existing != INVALID_FILE_ATTRIBUTES) {
        const DWORD kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept != 0) {
            SetFileAttributesW(temp.c_str(), kept);
        }
    }
    // A rename within the folder: readers see the old file or the new one.
    // Write-through returns only once the rename is on the disk.
    for (int attempt = 0; ok; ++attempt) {
        if (MoveFileExW(temp.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        if (attempt >= BUSY_RETRIES || !IsReplaceBusy(GetLastError())) {
            break;
        }
        Sleep(BUSY_WAIT_MS);
    }
    DeleteFileW(temp.c_str());
    return false;
}

CFileLock::CFileLock(const std::wstring& lockPath) {
    HANDLE file = OpenWaiting(lockPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    // Locks belong to the handle, so two holders in one process exclude each
    // other as two processes do; the system releases the lock of a process
    // that ends or is killed.
    OVERLAPPED at{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        CloseHandle(file);
        return;
    }
    Handle = reinterpret_cast<std::intptr_t>(file);
}

CFileLock::~CFileLock() {
    if (Handle >= 0) {
        HANDLE file = reinterpret_cast<HANDLE>(Handle);
        OVERLAPPED at{};
        UnlockFileEx(file, 0, 1, 0, &at);
        CloseHandle(file);
    }
}

} // namespace plat
