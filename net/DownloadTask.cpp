/*
 * Builds the copy a download queue keeps. The request body is duplicated into memory the copy
 * owns, so the queued task stays valid after the caller frees its own buffer.
 */
#include "net/DownloadTask.h"

#include <cstring>
#include <new>

std::unique_ptr<DownloadTask> DownloadTask::MakeQueuedCopy(const DownloadTask& source) {
    try {
        auto copy = std::make_unique<DownloadTask>();
        copy->Url = source.Url;
        copy->FilePath = source.FilePath;
        if (source.HasBody()) {
            copy->OwnedPostData = std::make_unique<char[]>(static_cast<size_t>(source.PostLength));
            std::memcpy(copy->OwnedPostData.get(), source.PostData,
                        static_cast<size_t>(source.PostLength));
            // PostData now points into the copy's own buffer and lives as long as the copy.
            // DestinationNamed is not copied and starts false.
            copy->PostData = copy->OwnedPostData.get();
            copy->PostLength = source.PostLength;
        }
        copy->RetryCount = source.RetryCount;
        copy->Callback = source.Callback;
        copy->Context = source.Context;
        copy->Tag = source.Tag;
        copy->AppendUrlName = source.AppendUrlName;
        copy->UniqueName = source.UniqueName;
        copy->DeleteOnFailure = source.DeleteOnFailure;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
