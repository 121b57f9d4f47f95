// kelvo-post MESSAGE [WPARAM [LPARAM]]
//
// Posts a window message to every top-level launcher window on the display,
// the way an installer ends a running launcher (1225 closes it, 1230 asks
// the player first). Numbers are decimal. Exit code 0 when at least one
// window took the message, 1 when no launcher window was found (or there is
// no display), 2 for a wrong command line.
#include "tools/kelvo-post/PostCommand.h"

#include "platform/ClassMessages.h"
#include "platform/Types.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr wchar_t LAUNCHER_WINDOW_CLASS[] = L"Mydexil";
constexpr int EXIT_POSTED = 0;
constexpr int EXIT_NO_WINDOW = 1;
constexpr int EXIT_USAGE = 2;

// The whole argument must be a decimal number within [low, high]; a
// half-read number would post something nobody asked for.
std::optional<long long> ParseDecimal(const std::string& argument, long long low, long long high) {
    const char* text = argument.c_str();
    if (*text == '\0') {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

int Usage() {
    std::fputs("usage: kelvo-post MESSAGE [WPARAM [LPARAM]]\n"
               "  posts MESSAGE (decimal) to every launcher window on the display;\n"
               "  1225 closes the launcher, 1230 asks the player whether to quit.\n",
               stderr);
    return EXIT_USAGE;
}

} // namespace

int RunPostCommand(const std::vector<std::string>& arguments) {
    const std::size_t count = arguments.size();
    if (count < 1 || count > 3) {
        return Usage();
    }
    const auto message = ParseDecimal(arguments[0], 0, std::numeric_limits<UINT>::max());
    const auto wParam =
        count > 1 ? ParseDecimal(arguments[1], 0, std::numeric_limits<std::uint32_t>::max())
                  : std::optional<long long>(0);
    const auto lParam = count > 2
                            ? ParseDecimal(arguments[2], std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max())
                            : std::optional<long long>(0);
    if (!message || !wParam || !lParam) {
        return Usage();
    }
    const int reached =
        plat::PostMessageToClassWindows(LAUNCHER_WINDOW_CLASS, static_cast<UINT>(*message),
                                        static_cast<WPARAM>(*wParam), static_cast<LPARAM>(*lParam));
    if (reached == 0) {
        std::fputs("kelvo-post: no launcher window found\n", stderr);
        return EXIT_NO_WINDOW;
    }
    return EXIT_POSTED;
}
