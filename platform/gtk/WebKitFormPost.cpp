// Posting a body the way a page's own form does. The engine has no way to
// navigate with a request body of our choosing, so the view loads a small
// page that submits a form built from the body's fields; the form encoder
// reproduces the body byte for byte as long as the body is in its canonical
// form, which ParseFormBody checks.
#include "platform/TextCodec.h"
#include "platform/gtk/WebKitInternals.h"

#include <algorithm>
#include <cstdio>

namespace plat::gtkbackend {
namespace {

// What the form encoder leaves as it is.
bool IsUnescaped(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string Decode(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            bytes += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Forms turn a lone CR or LF into CR LF before encoding.
std::string NormalizeLineBreaks(const std::string& bytes) {
    std::string result;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            result += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

std::string Encode(const std::string& bytes) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (IsUnescaped(c)) {
            text += static_cast<char>(c);
        } else if (c == ' ') {
            text += '+';
        } else {
            text += '%';
            text += HEX[c >> 4];
            text += HEX[c & 15];
        }
    }
    return text;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (x != b[i]) {
            return false;
        }
    }
    return i == a.size() && !b[i];
}

// The page's form is encoded as windows-1252, which gives every byte a
// character of its own: bytes 0x80 to 0x9F map to these.
const char16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendJsUnit(std::string& out, unsigned unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", unit & 0xFFFF);
    out += buffer;
}

// A script string literal holding one character per byte.
std::string BytesAsJsString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (IsUnescaped(c)) {
            out += static_cast<char>(c);
        } else if (c >= 0x80 && c <= 0x9F) {
            AppendJsUnit(out, WINDOWS_1252_HIGH[c - 0x80]);
        } else {
            AppendJsUnit(out, c);
        }
    }
    return out + "\"";
}

std::string TextAsJsString(const std::string& utf8) {
    std::string out = "\"";
    for (wchar_t c : Utf8ToWide(utf8)) {
        const auto code = static_cast<unsigned>(c);
        if (code < 0x80 && IsUnescaped(static_cast<unsigned char>(code))) {
            out += static_cast<char>(code);
        } else if (code > 0xFFFF) {
            AppendJsUnit(out, 0xD800 + ((code - 0x10000) >> 10));
            AppendJsUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            AppendJsUnit(out, code);
        }
    }
    return out + "\"";
}

} // namespace

bool ParseFormBody(const std::string& body, FormFields& fields) {
    fields.clear();
    if (body.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string part = body.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) {
            return false; // the encoder writes "=" even for an empty value
        }
        const std::string name = Decode(part.substr(0, equals));
        const std::string value = Decode(part.substr(equals + 1));
        // A hidden field of this name is replaced by the charset's name.
        if (EqualsIgnoringAsciiCase(name, "_charset_")) {
            return false;
        }
        if (Encode(NormalizeLineBreaks(name)) + '=' + Encode(NormalizeLineBreaks(value)) != part) {
            return false;
        }
        fields.emplace_back(name, value);
        if (end == body.size()) {
            return true;
        }
        start = end + 1;
    }
}

std::string BuildFormPostPage(const std::string& actionUrl, const FormFields& fields) {
    std::string list;
    for (const auto& [name, value] : fields) {
        list += list.empty() ? "[" : ",[";
        list += BytesAsJsString(name) + "," + BytesAsJsString(value) + "]";
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>\n"
           "(function () {\n"
           "  try {\n"
           "    if (history.state === 'posted') return;\n"
           "    history.replaceState('posted', '');\n"
           "  } catch (e) {}\n"
           "  var form = document.createElement('form');\n"
           "  form.method = 'post';\n"
           "  form.enctype = 'application/x-www-form-urlencoded';\n"
           "  form.acceptCharset = 'windows-1252';\n"
           "  form.action = " +
           TextAsJsString(actionUrl) +
           ";\n"
           "  var fields = [" +
           list +
           "];\n"
           "  for (var i = 0; i < fields.length; i++) {\n"
           "    var input = document.createElement('input');\n"
           "    input.type = 'hidden';\n"
           "    input.name = fields[i][0];\n"
           "    input.value = fields[i][1];\n"
           "    form.appendChild(input);\n"
           "  }\n"
           "  document.body.appendChild(form);\n"
           "  form.submit();\n"
           "})();\n"
           "</script></body></html>\n";
}

} // namespace plat::gtkbackend

namespace plat {

bool CanPostFormBody(const std::string& body) {
    gtkbackend::FormFields fields;
    return gtkbackend::ParseFormBody(body, fields);
}

} // namespace plat
