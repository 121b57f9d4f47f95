#include "net/PartFile.h"

#include "net/DownloadTask.h"
#include "platform/TextCodec.h"
#include "state/TextUtil.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CREATE_TRIES = 8;
// Leaves room for the dot, the random part and the suffix within the
// 255-byte limit of a file name.
constexpr size_t MAX_BASE_IN_TEMPORARY = 200;

} // namespace

CPartFile::~CPartFile() {
    if (Descriptor >= 0) {
        ::close(Descriptor);
    }
    if (!Temporary.empty()) {
        ::unlink(Temporary.c_str());
    }
}

bool CPartFile::Create(const std::string& destination) {
    if (Descriptor >= 0) {
        return false;
    }
    struct stat existing;
    if (::stat(destination.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A device or pipe takes the bytes as they come and must never be
        // replaced by a file; a folder fails here as it always did.
        Descriptor = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
        Destination = destination;
        return Descriptor >= 0;
    }
    const size_t slash = destination.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        return false;
    }
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        // Hidden, and named after the destination so a leftover explains itself.
        const std::string candidate = folder + "." + base.substr(0, MAX_BASE_IN_TEMPORARY) + "." +
                                      plat::WideToUtf8(NewGuidText()).substr(0, 13) + ".part";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            Destination = destination;
            Temporary = candidate;
            Descriptor = fd;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

int32_t CPartFile::Commit() {
    if (Descriptor < 0) {
        return DL_ERR_WRITE;
    }
    // Some file systems only report a failed write when the file is closed.
    const int closed = ::close(Descriptor);
    Descriptor = -1;
    if (closed != 0) {
        return DL_ERR_WRITE;
    }
    if (Temporary.empty()) {
        return DL_OK;
    }
    if (std::rename(Temporary.c_str(), Destination.c_str()) != 0) {
        return DL_ERR_CREATE_FILE;
    }
    Temporary.clear();
    return DL_OK;
}
