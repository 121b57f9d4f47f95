/*
 * Routes each settings call to a CIniFile built fresh per call, with an empty file name resolved
 * to the launcher's settings file.
 */
#include "state/IniSettings.h"

#include "state/DataPaths.h"
#include "state/IniFile.h"

namespace {

CIniFile Resolve(const std::wstring& file) {
    // When the data folder is unknown, GetSettingsIniPath is empty, and the resulting CIniFile
    // reads defaults and refuses writes.
    return CIniFile(file.empty() ? GetSettingsIniPath() : file);
}

} // namespace

std::wstring ReadIniString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def, const std::wstring& file) {
    return Resolve(file).ReadString(section, key, def);
}

void WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file) {
    Resolve(file).WriteString(section, key, value);
}

bool UpdateIniString(const std::wstring& section, const std::wstring& key,
                     const CIniFile::ValueChange& change, const std::wstring& file) {
    return Resolve(file).Update(section, key, change);
}

int ReadIniInt(const std::wstring& section, const std::wstring& key, int def,
               const std::wstring& file) {
    return Resolve(file).ReadInt(section, key, def);
}
