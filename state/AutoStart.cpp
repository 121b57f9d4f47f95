#include "platform/AutoStart.h"

#include "platform/CommandLine.h"
#include "state/SystemIntegration.h"

// The entry itself is the platform's: an autostart file or a Run key value.
bool IsAutoStartEnabled() {
    return plat::IsAutoStartEnabled();
}

bool SetAutoStart(bool add) {
    if (add) {
        return AddAutoStart(plat::GetExecutablePath());
    }
    return RemoveAutoStart();
}

bool AddAutoStart(const std::wstring& executablePath) {
    return plat::AddAutoStart(executablePath);
}

bool RemoveAutoStart() {
    return plat::RemoveAutoStart();
}

std::wstring GetAutoStartEntryPath() {
    return plat::GetAutoStartEntryPath();
}
