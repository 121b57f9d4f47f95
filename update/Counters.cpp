#include "update/Counters.h"

#include "app/GlobalModule.h"
#include "app/RunModes.h"
#include "app/SiteAddresses.h"
#include "state/IniSettings.h"

#include <climits>

int GetRunCount() {
    CGlobalModule& module = GlobalModule();
    if (module.RunCount != 0) {
        return module.RunCount;
    }
    // Installer-driven starts are not the player's, so they are not counted.
    if (IsSetupSuccRun() || IsShowDeskTopRun()) {
        return 0;
    }
    const int stored = ReadIniInt(L"Common", L"RunCount", 0);
    // Saturate instead of overflowing on a counter at the top of the range.
    const int count = stored == INT_MAX ? INT_MAX : stored + 1;
    module.RunCount = count;
    WriteIniString(L"Common", L"RunCount", std::to_wstring(count));
    return count;
}

bool IsActivated() {
    return ReadIniInt(L"Common", L"ActiveCount", 0) == 1;
}

void MarkActivated() {
    WriteIniString(L"Common", L"ActiveCount", L"1");
}

std::wstring GetPayPageUrl() {
    return SITE_PAY_PAGE;
}
