// Where the launcher keeps its per-user state: the data folder with the
// settings file, and the upgrade folder below it.
//
// When the user's data folder cannot be determined at all, every function
// here returns an empty path; INI access then reads defaults and writes
// nothing, so the launcher runs without touching an undefined location.
#pragma once

#include <string>

// <roaming data folder>/kelvo游戏/kelvo_vhld/ . Computed and created on the
// first call of the process; later calls return the cached text without
// creating anything again.
std::wstring GetDataFolder();

// GetDataFolder() + "Dexil.ini".
std::wstring GetSettingsIniPath();

// GetDataFolder() + "/Upgrade/" (the separator appears twice, which the
// file system reads as one). Missing folders are created on every call.
std::wstring GetUpgradeFolder();

// GetUpgradeFolder() + "LastUpgrade.ini".
std::wstring GetLastUpgradeIniPath();

// GetUpgradeFolder() + "PexoDexilUpgrade.exe".
std::wstring GetUpgraderPath();

// Creates every missing folder along path. True when all of them exist
// afterwards; false for an empty path or when one cannot be created.
bool EnsureDirectoryExists(const std::wstring& path);

// path with the folder separator appended unless it is empty or already
// ends with one.
std::wstring AddTrailingBackslash(const std::wstring& path);
