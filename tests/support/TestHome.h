// A private temporary folder per test process, with the data and config
// folders pointed into it before anything can cache a path.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& TestHomeFolder() {
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        static std::string toRemove = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(toRemove, ignored);
        });
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        return pattern;
    }();
    return folder;
}
