// Any bytes as a settings file: reading never fails or runs away, a value
// read is never longer than the limit, and a write followed by a read gives
// back what was written while every other key keeps its value.
#include "state/IniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::wstring& FilePath() {
    static const std::wstring path = [] {
        const std::string name = "/tmp/kelvo-fuzz-ini-" + std::to_string(getpid()) + ".ini";
        return std::wstring(name.begin(), name.end());
    }();
    return path;
}

void Put(const std::uint8_t* data, std::size_t size) {
    const std::string name(FilePath().begin(), FilePath().end());
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Put(data, size);
    const CIniFile ini(FilePath());
    const wchar_t* sections[] = {L"Common", L"common", L"Install", L" Common ", L""};
    const wchar_t* keys[] = {L"RunCount", L"runcount", L"Refer", L"a", L""};
    for (const wchar_t* section : sections) {
        for (const wchar_t* key : keys) {
            const std::wstring value = ini.ReadString(section, key, L"default");
            if (value.size() > CIniFile::INI_MAX_VALUE_LENGTH) {
                std::abort();
            }
            (void)ini.ReadInt(section, key, -1);
        }
    }
    const std::wstring before = ini.ReadString(L"Install", L"Refer", L"(none)");
    if (ini.WriteString(L"Common", L"RunCount", L"42")) {
        if (ini.ReadInt(L"Common", L"RunCount", 0) != 42) {
            std::abort();
        }
        if (ini.ReadString(L"Install", L"Refer", L"(none)") != before) {
            std::abort();
        }
    }
    return 0;
}
