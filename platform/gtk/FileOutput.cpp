/*
 * Wraps POSIX calls for writing an output file: classifying a path, opening an existing file or
 * creating a new one exclusively, writing every byte, closing, renaming one path over another and
 * unlinking. Descriptors travel as OutputFile, with INVALID_OUTPUT on any failed open, and
 * O_CLOEXEC keeps them from being inherited by programs started later.
 */
#include "platform/FileOutput.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

PathKind KindOfPath(const std::string& path) {
    struct stat existing;
    // stat follows symbolic links, and any failure, not only a missing path, reads as
    // PATH_MISSING.
    if (::stat(path.c_str(), &existing) != 0) {
        return PathKind::PATH_MISSING;
    }
    return S_ISREG(existing.st_mode) ? PathKind::PATH_REGULAR_FILE : PathKind::PATH_OTHER;
}

std::size_t FileNameOffset(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // For "/a/b.txt" rfind gives 2, so the name starts at 3; a path with no slash starts at 0.
    return slash == std::string::npos ? 0 : slash + 1;
}

OutputFile OpenExistingOutput(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return fd >= 0 ? fd : INVALID_OUTPUT;
}

OutputFile CreateNewOutput(const std::string& path, bool& exists) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL fails if anything already exists at the path; exists is true only for EEXIST, so
    // other failures leave it false.
    exists = fd < 0 && errno == EEXIST;
    return fd >= 0 ? fd : INVALID_OUTPUT;
}

bool WriteOutput(OutputFile file, const char* data, std::size_t length) {
    const int fd = static_cast<int>(file);
    // Short writes resume at the first unwritten byte, EINTR retries, and a zero-byte write counts
    // as failure instead of looping forever.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CloseOutput(OutputFile file) {
    return ::close(static_cast<int>(file)) == 0;
}

bool MoveOutputOver(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void DeleteOutput(const std::string& path) {
    // unlink, not remove: a folder must survive.
    ::unlink(path.c_str());
}

} // namespace plat
