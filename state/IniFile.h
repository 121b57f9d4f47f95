// One INI file with the classic profile-file rules: [section] lines and
// key=value lines, sections and keys found without regard to letter case,
// defaults for whatever is missing, and writes that create the file, the
// section or the key as needed while leaving every other line as it was.
//
// Each call reads the file afresh. Files are UTF-8 on the Linux desktop; on
// Windows they are in whichever encoding the system's profile functions
// read (platform/ProfileText.h) and are written back in the one they had. A
// UTF-8 byte-order mark and CRLF line ends are accepted on read; on the
// Linux desktop a rewritten file carries no byte-order mark. Writes replace
// the file atomically under an advisory lock on "<file>.lock", so
// concurrent writers in several processes keep each other's changes and a
// crash never leaves a half-written file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class CIniFile {
public:
    // Longest value a read returns; longer values are cut.
    static constexpr std::size_t INI_MAX_VALUE_LENGTH = 259;

    // An empty path stands for "no file": reads give the defaults and writes
    // do nothing.
    explicit CIniFile(std::wstring path);

    const std::wstring& GetPath() const { return Path; }

    // The value of key in the first section named section, or def when the
    // file, the section, the key or its '=' is missing. Surrounding white
    // space and one pair of matching quotes around the value are dropped.
    std::wstring ReadString(const std::wstring& section, const std::wstring& key,
                            const std::wstring& def) const;

    // def when the key is missing or its value empty. Otherwise the value is
    // read as ParseInt reads text: optional white space and sign, then
    // decimal digits up to the first other character; a value without
    // leading digits, or one beyond the 32-bit range, reads as 0. Hex
    // prefixes are not recognised ("0x10" reads as 0).
    int ReadInt(const std::wstring& section, const std::wstring& key, int def) const;

    // Sets key in section to value. Line breaks in value are dropped, as an
    // address would drop them, so one write always stays one line. False
    // when nothing was written: no path, a section or key that cannot be
    // stored (empty, line breaks, ']' in a section, '=' in a key), or an
    // existing file that cannot be read or replaced.
    bool WriteString(const std::wstring& section, const std::wstring& key,
                     const std::wstring& value) const;

    // What a read-modify-write makes of a value: given the current value
    // (as ReadString reads it; nothing when the key or its '=' is missing),
    // the value to store, or nothing to leave the file as it is.
    using ValueChange =
        std::function<std::optional<std::wstring>(const std::optional<std::wstring>& current)>;
    // Reads the key and stores what change makes of it as one step under
    // the file's lock, so that no other writer, in this process or another,
    // comes in between. change runs at most once, and not at all when the
    // result is false (as for WriteString).
    bool Update(const std::wstring& section, const std::wstring& key,
                const ValueChange& change) const;

private:
    std::wstring Path;
};
