/*
 * Reads and edits INI text at the byte level. Parse splits the decoded bytes into IniLine records
 * that keep each line's exact bytes, Classify labels each line as a section, a key or other text,
 * and Find locates the first matching section and the first matching key inside it. ReadString
 * only looks up that key. Update, under the file lock, rewrites the one affected line or inserts
 * new lines, then joins every Raw back together, so untouched lines keep their bytes, comments and
 * line ends. Names are matched after trimming and case folding, and values pass between UTF-8
 * bytes and wide text.
 */
#include "state/IniFile.h"

#include "platform/ProfileText.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "state/TextUtil.h"

#include <cwctype>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// OTHER covers blank lines and comments, which are lines whose first non-blank byte is ';' or '#'.
enum class LineKind { OTHER, SECTION, KEY };

struct IniLine {
    std::string Raw;  // the bytes of the line, terminator included
    std::string Body; // Raw without its terminator
    LineKind Kind = LineKind::OTHER;
    std::wstring FoldedName; // section or key name, trimmed and folded
    bool HasValue = false;
    std::wstring Value;     // trimmed value text
    // Lets Update keep everything before the value, including the spacing around '=', when it
    // replaces only the value.
    size_t ValueOffset = 0; // where the value starts in Body
};

// '\n' is absent from this set because Parse has already split the text at every '\n', so no Body
// contains one.
bool IsBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimBytes(std::string_view text) {
    while (!text.empty() && IsBlankByte(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankByte(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Each character is lowered with std::towlower under the current C locale, so "Main" and "MAIN"
// fold to the same name.
std::wstring Fold(std::wstring_view text) {
    std::wstring folded(text);
    for (wchar_t& c : folded) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return folded;
}

// Applied to the caller's section and key names so that they compare equal to the trimmed names
// Classify stores.
std::wstring TrimWide(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Example: the body "  Width = 800 " becomes a KEY with FoldedName "width", '=' at 8, ValueOffset
// 10 after the blank is skipped, and Value "800".
void Classify(IniLine& line) {
    std::string_view body = line.Body;
    std::string_view trimmed = TrimBytes(body);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
        return;
    }
    // A header without a closing ']' still counts, and its name is the rest of the line; any text
    // after ']' is ignored.
    if (trimmed.front() == '[') {
        std::string_view name = trimmed.substr(1);
        size_t close = name.find(']');
        if (close != std::string_view::npos) {
            name = name.substr(0, close);
        }
        line.Kind = LineKind::SECTION;
        line.FoldedName = Fold(plat::Utf8ToWide(TrimBytes(name)));
        return;
    }
    // A non-comment line without '=' is a key without a value: ReadString gives the default for
    // it, and Update appends "=" and the value.
    line.Kind = LineKind::KEY;
    size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        line.FoldedName = Fold(plat::Utf8ToWide(trimmed));
        return;
    }
    line.FoldedName = Fold(plat::Utf8ToWide(TrimBytes(body.substr(0, equals))));
    line.HasValue = true;
    size_t start = equals + 1;
    while (start < body.size() && IsBlankByte(body[start])) {
        ++start;
    }
    line.ValueOffset = start;
    line.Value = plat::Utf8ToWide(TrimBytes(body.substr(start)));
}

// Both "\n" and "\r\n" end a line; a last line without a newline keeps Raw equal to Body, and
// empty input gives no lines.
std::vector<IniLine> Parse(std::string_view bytes) {
    if (bytes.substr(0, 3) == BYTE_ORDER_MARK) {
        bytes.remove_prefix(3);
    }
    std::vector<IniLine> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        IniLine line;
        line.Raw = std::string(bytes.substr(0, next));
        line.Body = line.Raw;
        if (!line.Body.empty() && line.Body.back() == '\n') {
            line.Body.pop_back();
            if (!line.Body.empty() && line.Body.back() == '\r') {
                line.Body.pop_back();
            }
        }
        Classify(line);
        lines.push_back(std::move(line));
        bytes.remove_prefix(next);
    }
    return lines;
}

struct Location {
    std::optional<size_t> Section; // index of the section's header line
    std::optional<size_t> Key;     // index of the key's line
    // Either the index of the next section header or lines.size(); it is only set when the section
    // is found.
    size_t SectionEnd = 0;         // index after the section's last line
};

// Only the first section of a name counts, as with the profile functions: a
// later duplicate is neither read nor written.
Location Find(const std::vector<IniLine>& lines, const std::wstring& foldedSection,
              const std::wstring& foldedKey) {
    Location where;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Kind == LineKind::SECTION && lines[i].FoldedName == foldedSection) {
            where.Section = i;
            break;
        }
    }
    if (!where.Section) {
        return where;
    }
    size_t i = *where.Section + 1;
    // The scan continues past a match so that SectionEnd is found; only the first matching key is
    // kept.
    for (; i < lines.size() && lines[i].Kind != LineKind::SECTION; ++i) {
        if (!where.Key && lines[i].Kind == LineKind::KEY && lines[i].FoldedName == foldedKey) {
            where.Key = i;
        }
    }
    where.SectionEnd = i;
    return where;
}

// "'a'" becomes "a", but a lone "\"" or mismatched quotes such as "\"a'" are returned as they are.
std::wstring StripQuotes(const std::wstring& value) {
    if (value.size() > 1 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Defaults are cut as well, so a caller's def longer than 259 characters comes back shortened.
std::wstring CutValue(std::wstring value) {
    if (value.size() > CIniFile::INI_MAX_VALUE_LENGTH) {
        value.resize(CIniFile::INI_MAX_VALUE_LENGTH);
    }
    return value;
}

bool HasLineBreak(const std::wstring& text) {
    return text.find_first_of(L"\r\n") != text.npos;
}

// Decided by the first line only: "a\r\nb\n" gives "\r\n", and text with no newline at all gives
// "\n".
std::string LineEndOf(const std::string& bytes) {
    size_t newline = bytes.find('\n');
    return newline != std::string::npos && newline > 0 && bytes[newline - 1] == '\r' ? "\r\n"
                                                                                     : "\n";
}

} // namespace

CIniFile::CIniFile(std::wstring path) : Path(std::move(path)) {}

std::wstring CIniFile::ReadString(const std::wstring& section, const std::wstring& key,
                                  const std::wstring& def) const {
    if (Path.empty()) {
        return CutValue(def);
    }
    std::string stored;
    // Any result other than FILE_READ_OK, including a missing file, yields the default.
    if (plat::ReadWholeFile(Path, stored) != plat::FileReadResult::FILE_READ_OK) {
        return CutValue(def);
    }
    plat::ProfileEncoding encoding;
    const std::vector<IniLine> lines = Parse(plat::DecodeProfileText(stored, encoding));
    const Location where = Find(lines, Fold(TrimWide(section)), Fold(TrimWide(key)));
    if (!where.Key || !lines[*where.Key].HasValue) {
        return CutValue(def);
    }
    return CutValue(StripQuotes(lines[*where.Key].Value));
}

int CIniFile::ReadInt(const std::wstring& section, const std::wstring& key, int def) const {
    const std::wstring text = ReadString(section, key, std::wstring());
    // A value that is present but not numeric gives ParseInt's result, not def.
    return text.empty() ? def : ParseInt(text);
}

bool CIniFile::WriteString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& value) const {
    // The change ignores the current value and always returns one, so a write happens unless the
    // stored value already matches.
    return Update(section, key, [&](const std::optional<std::wstring>&) { return value; });
}

bool CIniFile::Update(const std::wstring& section, const std::wstring& key,
                      const ValueChange& change) const {
    const std::wstring sectionName = TrimWide(section);
    const std::wstring keyName = TrimWide(key);
    // A ']' would end the header early, an '=' would split the key at the wrong place, and a line
    // break would spread one entry over two lines.
    if (Path.empty() || sectionName.empty() || keyName.empty() || HasLineBreak(sectionName) ||
        HasLineBreak(keyName) || sectionName.find(L']') != std::wstring::npos ||
        keyName.find(L'=') != std::wstring::npos) {
        return false;
    }

    // Held across read, change and replace so that a concurrent writer's
    // change is read before ours is made, never overwritten by it.
    plat::CFileLock lock(Path + L".lock");
    if (!lock.IsHeld()) {
        return false;
    }
    std::string stored;
    const plat::FileReadResult read = plat::ReadWholeFile(Path, stored);
    // Any result other than FILE_READ_FAILED, such as a missing file, continues with empty text,
    // and the replace below creates the file.
    if (read == plat::FileReadResult::FILE_READ_FAILED) {
        return false; // rewriting would lose whatever the file holds
    }
    // Written back in the encoding it came in, for the other programs that
    // share the file.
    plat::ProfileEncoding encoding;
    const std::string bytes = plat::DecodeProfileText(stored, encoding);
    std::vector<IniLine> lines = Parse(bytes);
    const std::string lineEnd = LineEndOf(bytes);
    const Location where = Find(lines, Fold(sectionName), Fold(keyName));

    std::optional<std::wstring> current;
    if (where.Key && lines[*where.Key].HasValue) {
        current = CutValue(StripQuotes(lines[*where.Key].Value));
    }
    // change runs while the lock is held; returning nothing reports success without touching the
    // file.
    const std::optional<std::wstring> value = change(current);
    if (!value) {
        return true;
    }
    std::wstring cleanValue;
    for (wchar_t c : *value) {
        if (c != L'\r' && c != L'\n') {
            cleanValue += c;
        }
    }
    const std::string valueBytes = plat::WideToUtf8(cleanValue);

    // A line without a terminator (the file's last line) gets one before anything is placed after
    // it; otherwise the new line would join it.
    auto terminate = [&](size_t index) {
        if (index < lines.size() && lines[index].Raw == lines[index].Body) {
            lines[index].Raw += lineEnd;
        }
    };

    if (where.Key) {
        IniLine& line = lines[*where.Key];
        // Compared with the trimmed text that still includes any quotes, so a stored "\"x\"" with
        // the new value x is rewritten as x.
        if (line.HasValue && line.Value == cleanValue) {
            return true;
        }
        std::string prefix;
        if (line.HasValue) {
            prefix = line.Body.substr(0, line.ValueOffset);
        } else {
            prefix = std::string(TrimBytes(line.Body)) + "=";
        }
        // Empty when the key was the final line without a newline, which keeps that ending as it
        // was.
        const std::string terminator = line.Raw.substr(line.Body.size());
        line.Raw = prefix + valueBytes + terminator;
    } else if (where.Section) {
        // After the section's last non-blank line, so blank separators
        // before the next section stay where they are.
        size_t insertAt = where.SectionEnd;
        // Example: [S], a=1, a blank line, [T] gives SectionEnd 3; the blank line at index 2 moves
        // insertAt back to 2, just after a=1.
        while (insertAt > *where.Section + 1 && TrimBytes(lines[insertAt - 1].Body).empty()) {
            --insertAt;
        }
        terminate(insertAt - 1);
        IniLine added;
        added.Raw = plat::WideToUtf8(keyName) + "=" + valueBytes + lineEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(added));
    } else {
        if (!lines.empty()) {
            terminate(lines.size() - 1);
        }
        IniLine header;
        header.Raw = "[" + plat::WideToUtf8(sectionName) + "]" + lineEnd;
        IniLine added;
        added.Raw = plat::WideToUtf8(keyName) + "=" + valueBytes + lineEnd;
        lines.push_back(std::move(header));
        lines.push_back(std::move(added));
    }

    std::string out;
    for (const IniLine& line : lines) {
        out += line.Raw;
    }
    // The byte-order mark is dropped, unless the text after it starts with
    // another one: without the first, the second would be taken as the
    // mark, and the first line (a section header, say) would change meaning.
    if (out.rfind(BYTE_ORDER_MARK, 0) == 0) {
        out.insert(0, BYTE_ORDER_MARK);
    }
    // Encoded back into the encoding DecodeProfileText reported, then swapped in whole.
    return plat::ReplaceFileAtomically(Path, plat::EncodeProfileText(out, encoding));
}
