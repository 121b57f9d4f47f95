// --help and --version: the only arguments the launcher answers instead of
// starting. They are looked for before anything else happens, because such
// a call is no start: it must leave the settings and the run counter alone.
#pragma once

#include <string>
#include <vector>

enum class InfoOption { None, Help, Version };

// The first of "--help", "-h" and "--version" among the arguments (program
// path excluded); each must be a whole argument. None when there is none.
InfoOption FindInfoOption(const std::vector<std::wstring>& arguments);

// What --help prints: the run-mode switches, kelvo-post and where the
// settings and the start-at-login entry live.
std::string UsageText();

// What --version prints: the program name and its version number.
std::string VersionText();
