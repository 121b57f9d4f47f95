#include "platform/CommandLine.h"

#include "platform/TextCodec.h"

#include <fstream>
#include <iterator>
#include <limits.h>
#include <unistd.h>

namespace plat {

std::wstring GetFullCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) {
        return {};
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Arguments are NUL-terminated; the last terminator ends the text rather
    // than separating an empty argument.
    if (!raw.empty() && raw.back() == '\0') {
        raw.pop_back();
    }
    for (char& c : raw) {
        if (c == '\0') {
            c = ' ';
        }
    }
    return Utf8ToWide(raw);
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
