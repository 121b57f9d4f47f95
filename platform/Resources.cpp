// The resource formats that are ours rather than a backend's: the menu text
// and the string table. Backends only hand over the bytes.
#include "platform/Resources.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace plat {
namespace {

// Splits off the next line, without its terminator (LF or CR LF).
bool NextLine(std::string_view& rest, std::string_view& line) {
    // Iteration ends on empty rest, so a text ending in '\n' gives no extra empty line after it.
    if (rest.empty()) {
        return false;
    }
    const std::size_t end = rest.find('\n');
    line = rest.substr(0, end);
    // Without a '\n' the whole remainder is the last line.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return true;
}

bool ParseId(std::string_view text, UINT& id) {
    unsigned value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a full decimal number from 1 to 65535 passes: "0", "12a", "-3" and an empty text are
    // all refused.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value == 0 ||
        value > 0xFFFF) {
        return false;
    }
    id = value;
    return true;
}

// "<word> <rest>" -> word and rest (rest may be empty).
void SplitWord(std::string_view line, std::string_view& word, std::string_view& rest) {
    // Only the first space splits, so a second space after the word becomes part of rest.
    const std::size_t space = line.find(' ');
    word = line.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
}

std::wstring Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash keeps whatever character follows it, except that 'n' becomes a line break; a
        // lone trailing backslash is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    // Unescaping happens on the UTF-8 bytes, before conversion, since no byte of a multibyte UTF-8
    // sequence equals '\\'.
    return Utf8ToWide(out);
}

} // namespace

bool ParseMenuText(const std::string& utf8, MenuResource& menu) {
    // Parsing goes into a local and is moved into menu only on success, so any false return leaves
    // menu empty.
    menu.Items.clear();
    MenuResource parsed;
    // The chain of open pop-ups; depth d adds entries to path[d].
    std::vector<std::vector<MenuItem>*> path{&parsed.Items};
    std::string_view rest = utf8;
    std::string_view line;
    while (NextLine(rest, line)) {
        const std::size_t indent = line.find_first_not_of(' ');
        // Lines that are blank, all spaces or '#' after their indentation are skipped.
        if (indent == std::string_view::npos || line[indent] == '#') {
            continue;
        }
        if (indent % 2 != 0) {
            return false;
        }
        const std::size_t depth = indent / 2;
        // A line may sit at most one level below the last open pop-up; before any pop-up only
        // depth 0 is allowed.
        if (depth >= path.size()) {
            return false; // deeper than the last pop-up allows
        }
        // Dropping deeper entries closes every pop-up nested below this line's depth.
        path.resize(depth + 1);

        std::string_view keyword;
        std::string_view args;
        SplitWord(line.substr(indent), keyword, args);
        MenuItem item;
        // A separator followed by any text is malformed.
        if (keyword == "separator" && args.empty()) {
            item.Separator = true;
        } else if (keyword == "popup") {
            item.Popup = true;
            item.Text = Utf8ToWide(args);
        } else if (keyword == "item") {
            std::string_view idText;
            std::string_view text;
            SplitWord(args, idText, text);
            if (!ParseId(idText, item.Id)) {
                return false;
            }
            item.Text = Utf8ToWide(text);
        } else {
            return false;
        }
        std::vector<MenuItem>& siblings = *path[depth];
        siblings.push_back(std::move(item));
        if (siblings.back().Popup) {
            // The pointer into the new pop-up's Items stays valid: any later entry at this depth
            // first truncates path, dropping the pointer before siblings can grow.
            path.push_back(&siblings.back().Items);
        }
    }
    // A text holding only blank and comment lines is refused.
    if (parsed.Items.empty()) {
        return false;
    }
    menu = std::move(parsed);
    return true;
}

bool FindStringInTable(const std::string& utf8, UINT id, std::wstring& text) {
    std::string_view rest = utf8;
    std::string_view line;
    while (NextLine(rest, line)) {
        // Unlike menu text, '#' marks a comment only in the first column.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::string_view idText;
        std::string_view value;
        SplitWord(line, idText, value);
        UINT lineId = 0;
        // Lines whose id does not parse are skipped rather than failing; the first line with the
        // id wins, and later duplicates are never reached.
        if (ParseId(idText, lineId) && lineId == id) {
            text = Unescape(value);
            return true;
        }
    }
    return false;
}

std::wstring LoadStringResource(HINSTANCE module, UINT id) {
    const ResourceData table = FindStringTable(module);
    std::wstring text;
    // A missing table gives the same empty result as a missing id.
    if (table.Found()) {
        FindStringInTable(std::string(reinterpret_cast<const char*>(table.Data), table.Size), id,
                          text);
    }
    return text;
}

int LoadStringResource(HINSTANCE module, UINT id, wchar_t* buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax < 1) {
        return 0;
    }
    const std::wstring text = LoadStringResource(module, id);
    // Example: bufferMax 4 and "Hello" copy "Hel", terminate it and return 3.
    const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(bufferMax - 1));
    std::copy_n(text.data(), kept, buffer);
    buffer[kept] = L'\0';
    return static_cast<int>(kept);
}

bool LoadMenuResource(HINSTANCE module, WORD id, MenuResource& menu) {
    menu.Items.clear();
    const ResourceData data = FindResourceData(module, ResourceType::Menu, id);
    if (!data.Found()) {
        return false;
    }
    return ParseMenuText(std::string(reinterpret_cast<const char*>(data.Data), data.Size), menu);
}

} // namespace plat
