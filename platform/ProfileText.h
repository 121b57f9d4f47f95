// The encodings settings files are stored in. Other programs read and write
// the same files through the system's profile functions, so a rewrite keeps
// the encoding the file had: those programs expect it.
#pragma once

#include <string>
#include <string_view>

namespace plat {

enum class ProfileEncoding {
    Utf8,         // no mark
    Utf8WithMark, // EF BB BF
    Utf16LE,      // FF FE, then UTF-16 little-endian
    Utf16BE,      // FE FF, then UTF-16 big-endian
    Ansi,         // the system's ANSI code page (GBK on a Chinese Windows)
};

// The text of a file's bytes as UTF-8 and the encoding they were in. Empty
// bytes (a new file) get the encoding new files are written in. On the
// Linux desktop files are UTF-8 and pass through unchanged, mark and all.
std::string DecodeProfileText(std::string_view bytes, ProfileEncoding& encoding);

// The bytes that store utf8 in encoding, with its mark. Text the ANSI code
// page cannot hold is stored as UTF-16 LE instead, which the profile
// functions read as well, rather than losing characters; encoding then
// says so.
std::string EncodeProfileText(std::string_view utf8, ProfileEncoding& encoding);

} // namespace plat
