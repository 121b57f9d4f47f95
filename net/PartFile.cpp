#include "net/PartFile.h"

#include "net/DownloadTask.h"
#include "platform/TextCodec.h"
#include "state/TextUtil.h"

namespace {

constexpr int CREATE_TRIES = 8;
// Leaves room for the dot, the random part and the suffix within the
// 255-byte limit of a file name.
constexpr size_t MAX_BASE_IN_TEMPORARY = 200;

} // namespace

CPartFile::~CPartFile() {
    if (Output != plat::INVALID_OUTPUT) {
        plat::CloseOutput(Output);
    }
    if (!Temporary.empty()) {
        plat::DeleteOutput(Temporary);
    }
}

bool CPartFile::Create(const std::string& destination) {
    if (Output != plat::INVALID_OUTPUT) {
        return false;
    }
    if (plat::KindOfPath(destination) == plat::PathKind::PATH_OTHER) {
        // A device or pipe takes the bytes as they come and must never be
        // replaced by a file; a folder fails here as it always did.
        Output = plat::OpenExistingOutput(destination);
        Destination = destination;
        return Output != plat::INVALID_OUTPUT;
    }
    const size_t nameAt = plat::FileNameOffset(destination);
    const std::string folder = destination.substr(0, nameAt);
    const std::string base = destination.substr(nameAt);
    if (base.empty() || base == "." || base == "..") {
        return false;
    }
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        // Hidden, and named after the destination so a leftover explains itself.
        const std::string candidate = folder + "." + base.substr(0, MAX_BASE_IN_TEMPORARY) + "." +
                                      plat::WideToUtf8(NewGuidText()).substr(0, 13) + ".part";
        bool exists = false;
        const plat::OutputFile file = plat::CreateNewOutput(candidate, exists);
        if (file != plat::INVALID_OUTPUT) {
            Destination = destination;
            Temporary = candidate;
            Output = file;
            return true;
        }
        if (!exists) {
            return false;
        }
    }
    return false;
}

int32_t CPartFile::Commit() {
    if (Output == plat::INVALID_OUTPUT) {
        return DL_ERR_WRITE;
    }
    // Some file systems only report a failed write when the file is closed.
    const bool closed = plat::CloseOutput(Output);
    Output = plat::INVALID_OUTPUT;
    if (!closed) {
        return DL_ERR_WRITE;
    }
    if (Temporary.empty()) {
        return DL_OK;
    }
    if (!plat::MoveOutputOver(Temporary, Destination)) {
        return DL_ERR_CREATE_FILE;
    }
    Temporary.clear();
    return DL_OK;
}
