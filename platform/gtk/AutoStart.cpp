// Start at login through the XDG autostart folder.
#include "platform/AutoStart.h"

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace plat {
namespace {

constexpr wchar_t AUTOSTART_FILE_NAME[] = L"kelvoVarnhold.desktop";
constexpr char AUTOSTART_SWITCH[] = "/autorun";

std::filesystem::path EntryPath() {
    return std::filesystem::path(WideToUtf8(GetAutoStartEntryPath()));
}

// One argument of an Exec line, quoted so that blanks, quotes, dollars and
// backquotes in the path reach the program unchanged; a percent sign would
// otherwise be read as a field code.
std::string QuoteExecArgument(std::string_view arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// Key values of a desktop entry read backslash as an escape of their own,
// on top of the Exec quoting.
std::string EscapeValue(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string FormatEntry(const std::string& executablePath) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=kelvoVarnhold\n";
    text +=
        "Exec=" + EscapeValue(QuoteExecArgument(executablePath)) + " " + AUTOSTART_SWITCH + "\n";
    // Once the launcher is uninstalled the session skips the entry instead
    // of failing to start a missing program at every login.
    text += "TryExec=" + EscapeValue(executablePath) + "\n";
    text += "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    return text;
}

} // namespace

std::wstring GetAutoStartEntryPath() {
    std::wstring folder;
    if (!GetUserConfigFolder(folder)) {
        return {};
    }
    if (!folder.empty() && folder.back() != L'/') {
        folder += L'/';
    }
    return folder + L"autostart/" + AUTOSTART_FILE_NAME;
}

bool IsAutoStartEnabled() {
    if (GetAutoStartEntryPath().empty()) {
        return false;
    }
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(EntryPath(), error));
}

bool AddAutoStart(const std::wstring& executablePath) {
    const std::string path = WideToUtf8(executablePath);
    // A line break cannot be carried inside an Exec line; an entry that
    // starts something else than this launcher is worse than none.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    const std::wstring entry = GetAutoStartEntryPath();
    if (entry.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(EntryPath().parent_path(), error);
    if (error) {
        return false;
    }
    // Replaced in one step, so a session starting meanwhile never reads
    // half an entry.
    return ReplaceFileAtomically(entry, FormatEntry(path));
}

bool RemoveAutoStart() {
    if (GetAutoStartEntryPath().empty()) {
        return false;
    }
    return ::unlink(EntryPath().c_str()) == 0;
}

} // namespace plat
