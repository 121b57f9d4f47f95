/*
 * Starts programs through GLib without waiting for them, after converting wide strings to UTF-8.
 * Every starter builds an argv and hands it to Spawn, which reports only whether the child
 * started. An elevated start puts pkexec in front of the command. Opening a target runs an
 * executable file directly and sends anything else, as a URI, to the desktop's default handler.
 */
#include "platform/Shell.h"

#include "platform/TextCodec.h"

#include <gio/gio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// argv must not be empty. The pointers borrow argv's strings, which outlive the call.
bool Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    // Not reaped by us: GLib detaches the child through an intermediate
    // process, so no zombie is left behind.
    const bool searchPath = argv[0].find('/') == std::string::npos;
    GError* error = nullptr;
    const gboolean started = g_spawn_async(
        nullptr, pointers.data(), nullptr,
        static_cast<GSpawnFlags>((searchPath ? G_SPAWN_SEARCH_PATH : 0) |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, &error);
    // The error text is dropped; only success or failure is reported.
    if (error != nullptr) {
        g_error_free(error);
    }
    return started != FALSE;
}

std::vector<std::string> CommandLine(std::wstring_view file,
                                     const std::vector<std::wstring>& arguments) {
    std::vector<std::string> argv;
    argv.push_back(WideToUtf8(file));
    for (const std::wstring& argument : arguments) {
        argv.push_back(WideToUtf8(argument));
    }
    return argv;
}

// Requires a regular file, so directories, which also pass X_OK, are excluded.
bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

} // namespace

bool StartProcess(std::wstring_view file, const std::vector<std::wstring>& arguments) {
    if (file.empty()) {
        return false;
    }
    return Spawn(CommandLine(file, arguments));
}

bool StartProcessElevated(std::wstring_view file, const std::vector<std::wstring>& arguments) {
    if (file.empty()) {
        return false;
    }
    std::vector<std::string> argv = CommandLine(file, arguments);
    argv.insert(argv.begin(), "pkexec");
    return Spawn(argv);
}

bool IsProcessElevated() {
    return geteuid() == 0;
}

bool OpenWithDefaultHandler(std::wstring_view target) {
    const std::string text = WideToUtf8(target);
    if (text.empty()) {
        return false;
    }
    // An executable runs with no arguments and does not go through the handler.
    if (IsExecutableFile(text)) {
        return Spawn({text});
    }
    std::string uri;
    // Text with a scheme is passed on as a URI. Anything else is taken as a path, so a relative
    // "a.txt" becomes a file URI under the current directory.
    char* scheme = g_uri_parse_scheme(text.c_str());
    if (scheme != nullptr) {
        g_free(scheme);
        uri = text;
    } else {
        GFile* file = g_file_new_for_path(text.c_str());
        char* fileUri = g_file_get_uri(file);
        uri = fileUri;
        g_free(fileUri);
        g_object_unref(file);
    }
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    return launched != FALSE;
}

bool OpenInFallbackBrowser(std::wstring_view address) {
    if (address.empty()) {
        return false;
    }
    const std::wstring copy(address);
    // xdg-open is tried only if x-www-browser fails to start; neither exit status is checked.
    return StartProcess(L"x-www-browser", {copy}) || StartProcess(L"xdg-open", {copy});
}

} // namespace plat
