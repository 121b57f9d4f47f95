/*
 * Wraps POSIX file I/O for wide paths, which are converted to UTF-8. Reads tell a missing file
 * apart from a failed read. A replace writes a uniquely named temporary file, syncs it and renames
 * it over the target, so readers see either the old file or the new one. CFileLock holds an
 * exclusive flock for its lifetime.
 */
#include "platform/SafeFile.h"

#include "platform/TextCodec.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// Retries when a signal interrupts the open. O_CLOEXEC keeps the descriptor out of spawned
// processes.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Loops over short writes. Any error other than EINTR fails, leaving part of the data written.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// For example "/a/b.ini" gives "/a", "/b.ini" gives "/" and "b.ini" gives ".".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

FileReadResult ReadWholeFile(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    int fd = OpenRetrying(WideToUtf8(path), O_RDONLY);
    // errno still holds the error from open here.
    if (fd < 0) {
        return errno == ENOENT ? FileReadResult::FILE_READ_MISSING
                               : FileReadResult::FILE_READ_FAILED;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            // A failed read never returns partial data.
            bytes.clear();
            return FileReadResult::FILE_READ_FAILED;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return FileReadResult::FILE_READ_OK;
}

bool ReplaceFileAtomically(const std::wstring& path, const std::string& bytes) {
    // The process id together with this counter keeps names distinct across processes and threads,
    // and O_EXCL refuses any name that already exists.
    static std::atomic<unsigned> counter{0};
    const std::string target = WideToUtf8(path);
    const std::string temp =
        target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));

    int fd = OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat existing {};
    bool ok = true;
    // Copies the existing target's permission bits; a new file gets 0666 less the umask.
    if (::stat(target.c_str(), &existing) == 0) {
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // The close always runs, and its failure fails the whole replace.
    ok = ::close(fd) == 0 && ok;
    // The temporary file is removed and the target is left untouched.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the data already is, so a failure here
    // is not worth reporting.
    int dirFd = OpenRetrying(FolderOf(target), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Blocks until the lock is held. On failure Handle keeps its initial value and the descriptor is
// closed.
CFileLock::CFileLock(const std::wstring& lockPath) {
    const int fd = OpenRetrying(WideToUtf8(lockPath), O_RDWR | O_CREAT, 0666);
    if (fd < 0) {
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    Handle = fd;
}

CFileLock::~CFileLock() {
    if (Handle >= 0) {
        ::close(static_cast<int>(Handle)); // closing the descriptor releases the lock
    }
}

} // namespace plat
