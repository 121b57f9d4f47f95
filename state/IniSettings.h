// Settings access by section and key. An empty file means the launcher's
// settings file, "Dexil.ini" in the data folder.
#pragma once

#include "state/IniFile.h"

#include <string>

std::wstring ReadIniString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& def, const std::wstring& file = {});

// A failed write is not reported: the next read returns the old value or the
// default.
void WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file = {});

// One locked read-modify-write of a value (see CIniFile::Update); false when
// the file could not be locked, read or written, and change did not run.
bool UpdateIniString(const std::wstring& section, const std::wstring& key,
                     const CIniFile::ValueChange& change, const std::wstring& file = {});

int ReadIniInt(const std::wstring& section, const std::wstring& key, int def,
               const std::wstring& file = {});
