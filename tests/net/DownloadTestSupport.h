// Shared pieces of the download tests: a recorder for callbacks and a
// scratch folder that is removed afterwards.
#pragma once

#include "net/DownloadTask.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

struct DownloadRecorder {
    struct Event {
        int32_t Tag;
        int32_t Code;
        int32_t Result;
        intptr_t Value;
        std::wstring FilePath; // for DL_FINISHED, the task's destination then
        std::chrono::steady_clock::time_point At;
    };

    static void Callback(void* context, int32_t tag, int32_t event, int32_t result,
                         intptr_t value) {
        auto* self = static_cast<DownloadRecorder*>(context);
        Event record{tag, event, result, value, {}, std::chrono::steady_clock::now()};
        if (event == DL_FINISHED) {
            record.FilePath = reinterpret_cast<const DownloadTask*>(value)->FilePath;
        }
        {
            std::lock_guard<std::mutex> guard(self->Lock);
            self->Events.push_back(record);
        }
        self->Changed.notify_all();
    }

    std::vector<Event> Of(int32_t code) {
        std::lock_guard<std::mutex> guard(Lock);
        std::vector<Event> found;
        for (const Event& e : Events) {
            if (e.Code == code) {
                found.push_back(e);
            }
        }
        return found;
    }

    std::vector<Event> All() {
        std::lock_guard<std::mutex> guard(Lock);
        return Events;
    }

    bool WaitFor(int32_t code, size_t count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(Lock);
        return Changed.wait_for(guard, limit, [&] {
            size_t n = 0;
            for (const Event& e : Events) {
                n += e.Code == code ? 1 : 0;
            }
            return n >= count;
        });
    }

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<Event> Events;
};

class CScratchFolder {
public:
    CScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-net.XXXXXX").string();
        Path = ::mkdtemp(pattern.data());
    }
    ~CScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::wstring Wide(const std::string& name = "") const {
        const std::string full = name.empty() ? Path : Path + "/" + name;
        return std::wstring(full.begin(), full.end());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::string Path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

inline bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Bytes whose position shows through, so a lost or repeated block is caught.
inline std::string PatternBody(size_t length) {
    std::string body(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return body;
}
