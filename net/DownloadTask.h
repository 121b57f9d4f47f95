// What the owner of a download describes, and how it hears about the download.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A plain function so that any module can receive notifications without
// sharing a class with the downloader: context, tag, event, result, value.
using DownloadCallback = void (*)(void* context, int32_t tag, int32_t event, int32_t result,
                                  intptr_t value);

// Events.
constexpr int32_t DL_STARTED = 1;
constexpr int32_t DL_PROGRESS = 2;
constexpr int32_t DL_FINISHED = 3;

// Results. Callers only compare with DL_OK; the other values are for diagnosis.
constexpr int32_t DL_OK = 0;
constexpr int32_t DL_CANCELLED = -1;
constexpr int32_t DL_ERR_CONNECT = -2;
constexpr int32_t DL_ERR_REQUEST = -3;
constexpr int32_t DL_ERR_STATUS = -4;
constexpr int32_t DL_ERR_CREATE_FILE = -5;
constexpr int32_t DL_ERR_READ = -6;
constexpr int32_t DL_ERR_WRITE = -7;

struct DownloadTask {
    std::wstring Url;
    // A file, a folder when a naming flag is set, or empty to skip the body.
    std::wstring FilePath;
    // The caller's buffer in the caller's task; the queued copy's own one there.
    const char* PostData = nullptr;
    int32_t PostLength = 0;
    int32_t RetryCount = 0;
    DownloadCallback Callback = nullptr;
    void* Context = nullptr;
    int32_t Tag = 0;
    bool AppendUrlName = false;
    bool UniqueName = false;
    bool DeleteOnFailure = true;

    // A retry must reuse the name the first attempt derived, not derive another.
    bool DestinationNamed = false;
    std::unique_ptr<char[]> OwnedPostData;

    // True when the request carries a body, which makes it a POST.
    bool HasBody() const { return PostData != nullptr && PostLength > 0; }

    // The copy a queue keeps: the caller keeps its own buffer, so the body is
    // duplicated. Null when memory runs out.
    static std::unique_ptr<DownloadTask> MakeQueuedCopy(const DownloadTask& source);
};
