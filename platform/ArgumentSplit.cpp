// Splitting a parameter text the same way on every system: the launcher's
// own switches and the installer's parameters must mean the same thing.
#include "platform/Shell.h"

namespace plat {

std::vector<std::wstring> SplitArguments(std::wstring_view parameters) {
    std::vector<std::wstring> arguments;
    std::wstring current;
    bool inQuotes = false;
    bool haveArgument = false;
    for (const wchar_t c : parameters) {
        if (c == L'"') {
            inQuotes = !inQuotes;
            haveArgument = true;
        } else if ((c == L' ' || c == L'\t') && !inQuotes) {
            if (haveArgument) {
                arguments.push_back(current);
                current.clear();
                haveArgument = false;
            }
        } else {
            current.push_back(c);
            haveArgument = true;
        }
    }
    if (haveArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

} // namespace plat
