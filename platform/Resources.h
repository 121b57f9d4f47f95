// The launcher's own resources (pictures, bitmaps, the icon, menus and the
// string table) as they are compiled into the executable, looked up by type
// and 16-bit id. The module handle names the executable whose resources are
// meant; a backend with a single bundle may ignore it.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ResourceType {
    Png,    // a complete PNG file
    Bitmap, // a complete BMP file
    Icon,   // the largest image of an icon group, a PNG file
    Menu,   // menu text, see LoadMenuResource
};

// Bytes of one resource. They belong to the executable and stay valid for
// the whole process, so callers may keep the pointer.
struct ResourceData {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;

    bool Found() const { return Data != nullptr; }
};

ResourceData FindResourceData(HINSTANCE module, ResourceType type, WORD id);

// The string table of the executable, in the format FindStringInTable reads.
ResourceData FindStringTable(HINSTANCE module);

// Every image of an icon group, each a PNG file, smallest first; empty when
// the icon does not exist.
std::vector<ResourceData> FindIconImages(HINSTANCE module, WORD id);

// Copies string resource id into buffer, cut to bufferMax - 1 characters and
// terminated; returns the number of characters copied. A missing string
// yields 0 and an empty buffer; bufferMax < 1 copies nothing and yields 0.
int LoadStringResource(HINSTANCE module, UINT id, wchar_t* buffer, int bufferMax);

// The whole string, empty when missing.
std::wstring LoadStringResource(HINSTANCE module, UINT id);

// One entry of a menu: a command with its id and text, a separator, or a
// pop-up with its text and further entries (its Id is 0).
struct MenuItem {
    UINT Id = 0;
    std::wstring Text;
    bool Separator = false;
    bool Popup = false;
    std::vector<MenuItem> Items;
};

// A menu resource is a bar of entries, usually a single pop-up.
struct MenuResource {
    std::vector<MenuItem> Items;
};

// False (and menu left empty) when the menu is missing or its text is
// malformed.
bool LoadMenuResource(HINSTANCE module, WORD id, MenuResource& menu);

// The menu text format, exposed for the tools and tests. One entry per line,
// nesting by two-space indentation:
//   popup <text>
//     item <id> <text>
//     separator
// Blank lines and lines starting with '#' are ignored.
bool ParseMenuText(const std::string& utf8, MenuResource& menu);

// The string table format: "<id> <text>" per line, UTF-8; "\n" and "\\" in
// the text stand for a line break and a backslash.
bool FindStringInTable(const std::string& utf8, UINT id, std::wstring& text);

} // namespace plat
