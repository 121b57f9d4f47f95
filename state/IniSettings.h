// Settings access by section and key. An empty file means the launcher's
// settings file, "Dexil.ini" in the data folder.
#pragma once

#include <string>

std::wstring ReadIniString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def, const std::wstring& file = {});

// A failed write is not reported: the next read returns the old value or the
// default.
void WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file = {});

int ReadIniInt(const std::wstring& section, const std::wstring& key, int def,
               const std::wstring& file = {});
