// The control keeps its cache in the user's WinINet URL cache: every entry of
// it is deleted, cookies excepted, one by one as the enumeration returns
// them. This is the one use of WinINet outside the downloader's transport:
// the cache belongs to the browser engine, not to the downloads (which never
// write into it).
#include "platform/WebCache.h"

#include <vector>
#include <windows.h>
#include <wininet.h>

namespace plat {

namespace {

constexpr DWORD FIRST_ENTRY_BUFFER = 4096;
// An entry's record holds its address, file name and headers; one that
// claims more than this is not a record worth reading.
constexpr DWORD LARGEST_ENTRY_BUFFER = 1024 * 1024;

bool IsCookie(const INTERNET_CACHE_ENTRY_INFOW& entry) {
    if ((entry.CacheEntryType & COOKIE_CACHE_ENTRY) != 0) {
        return true;
    }
    const wchar_t* name = entry.lpszSourceUrlName;
    return name != nullptr && ::CompareStringOrdinal(name, 7, L"Cookie:", 7, TRUE) == CSTR_EQUAL;
}

} // namespace

bool PurgeWebCache() {
    // 8-byte aligned storage for the variable-sized entry record.
    std::vector<ULONGLONG> storage(FIRST_ENTRY_BUFFER / sizeof(ULONGLONG));
    HANDLE enumeration = nullptr;
    bool finished = false;
    bool allDeleted = true;
    for (;;) {
        auto* entry = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(storage.data());
        DWORD size = static_cast<DWORD>(storage.size() * sizeof(ULONGLONG));
        BOOL found = FALSE;
        if (enumeration == nullptr) {
            enumeration = ::FindFirstUrlCacheEntryW(nullptr, entry, &size);
            found = enumeration != nullptr;
        } else {
            found = ::FindNextUrlCacheEntryW(enumeration, entry, &size);
        }
        if (!found) {
            const DWORD error = ::GetLastError();
            const DWORD have = static_cast<DWORD>(storage.size() * sizeof(ULONGLONG));
            // The same entry again, in a buffer of the size it asked for.
            if (error == ERROR_INSUFFICIENT_BUFFER && size > have && size <= LARGEST_ENTRY_BUFFER) {
                storage.assign((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG), 0);
                continue;
            }
            finished = error == ERROR_NO_MORE_ITEMS;
            break;
        }
        if (IsCookie(*entry) || entry->lpszSourceUrlName == nullptr) {
            continue;
        }
        // Already gone counts as deleted; an entry in use stays and is told.
        if (!::DeleteUrlCacheEntryW(entry->lpszSourceUrlName) &&
            ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            allDeleted = false;
        }
    }
    if (enumeration != nullptr) {
        ::FindCloseUrlCache(enumeration);
    }
    return finished && allDeleted;
}

} // namespace plat
