// The other process the Windows backend's tests need:
//   args <file> [argument...]     writes its arguments, one UTF-8 line each
//   ini-writer <file> <name> <n>  sets keys <name>0 .. <name>n-1 of [w] one
//                                 by one, each value its own key's name
//   hold-lock <lock> <signal>     takes the lock, creates <signal>, waits
//   data-folder <file>            writes the launcher's data folder, UTF-8
//   (nothing)                     creates the file named by KELVO_HELPER_MARK
#include "platform/CommandLine.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "platform/win32/Win32.h"
#include "state/DataPaths.h"
#include "state/IniFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int wmain() {
    const std::vector<std::wstring> args = plat::GetCommandLineArguments();
    if (args.empty()) {
        wchar_t mark[MAX_PATH] = {};
        if (GetEnvironmentVariableW(L"KELVO_HELPER_MARK", mark, MAX_PATH) == 0) {
            return 2;
        }
        std::ofstream(std::filesystem::path(mark)) << "started";
        return 0;
    }
    if (args[0] == L"args" && args.size() >= 2) {
        std::ofstream out(std::filesystem::path(args[1]), std::ios::binary);
        for (std::size_t i = 2; i < args.size(); ++i) {
            out << plat::WideToUtf8(args[i]) << '\n';
        }
        return out ? 0 : 1;
    }
    if (args[0] == L"ini-writer" && args.size() == 4) {
        const CIniFile ini(args[1]);
        const int count = std::stoi(args[3]);
        for (int i = 0; i < count; ++i) {
            const std::wstring key = args[2] + std::to_wstring(i);
            if (!ini.WriteString(L"w", key, key)) {
                return 1;
            }
        }
        return 0;
    }
    if (args[0] == L"data-folder" && args.size() == 2) {
        std::ofstream(std::filesystem::path(args[1]), std::ios::binary)
            << plat::WideToUtf8(GetDataFolder());
        return 0;
    }
    if (args[0] == L"hold-lock" && args.size() == 3) {
        plat::CFileLock lock(args[1]);
        if (!lock.IsHeld()) {
            return 1;
        }
        std::ofstream(std::filesystem::path(args[2])) << "held";
        Sleep(INFINITE);
    }
    return 2;
}
