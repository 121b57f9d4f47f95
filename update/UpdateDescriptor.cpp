#include "update/UpdateDescriptor.h"

#include "platform/FilePath.h"
#include "state/IniFile.h"

#include <filesystem>
#include <system_error>

namespace {

// Asked by the path's UTF-8 form: plain narrow text would be read in the
// ANSI code page on Windows, miss the Chinese data folder and count as no
// descriptor at all.
bool FitsAsDescriptor(const std::wstring& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(plat::ToFilePath(path), error);
    return !error && size <= MAX_DESCRIPTOR_BYTES;
}

} // namespace

UpdateFacts ReadUpdateFacts(const std::wstring& descriptorPath,
                            const std::wstring& lastUpgradeIniPath) {
    UpdateFacts facts;
    // A hostile server could hand over any amount, and INI files are read
    // whole. Both files are named outright: an empty path, which would mean
    // the settings file elsewhere, reads nothing here.
    if (!descriptorPath.empty() && FitsAsDescriptor(descriptorPath)) {
        const CIniFile descriptor(descriptorPath);
        facts.CurrentVersion = descriptor.ReadString(L"version", L"currentversion", L"");
        facts.UpgradeRange = descriptor.ReadString(L"version", L"upgraderange", L"");
    }
    facts.LastUpgradeVersion =
        CIniFile(lastUpgradeIniPath).ReadString(L"version", L"lastUpgradeVer", L"");
    return facts;
}
