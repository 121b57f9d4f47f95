#include "platform/CommandLine.h"

#include "platform/TextCodec.h"

#include <fstream>
#include <iterator>
#include <limits.h>
#include <unistd.h>

namespace plat {

namespace {

// The program path and the arguments, NUL-separated, without the final
// terminator (which ends the text rather than starting an empty argument).
std::string ReadRawCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) {
        return {};
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!raw.empty() && raw.back() == '\0') {
        raw.pop_back();
    }
    return raw;
}

} // namespace

std::wstring GetFullCommandLine() {
    std::string raw = ReadRawCommandLine();
    for (char& c : raw) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return Utf8ToWide(raw);
}

std::vector<std::wstring> GetCommandLineArguments() {
    const std::string raw = ReadRawCommandLine();
    std::vector<std::wstring> arguments;
    size_t start = raw.find('\0');
    while (start != std::string::npos) {
        const size_t end = raw.find('\0', start + 1);
        arguments.push_back(Utf8ToWide(raw.substr(start + 1, end - start - 1)));
        start = end;
    }
    return arguments;
}

std::wstring GetExecutablePath() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return Utf8ToWide(buffer);
        }
        // Possibly cut: try again with room to spare.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace plat
