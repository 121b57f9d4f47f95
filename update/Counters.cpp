#include "update/Counters.h"

#include "app/GlobalModule.h"
#include "app/RunModes.h"
#include "app/SiteAddresses.h"
#include "state/IniSettings.h"
#include "state/TextUtil.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// The counter after a stored one. A negative stored counter is damaged:
// counting starts again as on a first start. At the top of the range it
// stays there instead of overflowing.
int NextRunCount(int stored) {
    if (stored == INT_MAX) {
        return INT_MAX;
    }
    return std::max(stored, 0) + 1;
}

} // namespace

int GetRunCount() {
    CGlobalModule& module = GlobalModule();
    if (module.RunCount != 0) {
        return module.RunCount;
    }
    // Installer-driven starts are not the player's, so they are not counted.
    if (IsSetupSuccRun() || IsShowDeskTopRun()) {
        return 0;
    }
    // Read and raised in one locked step: two launchers started together
    // must not both store the same next number.
    int count = 0;
    UpdateIniString(L"Common", L"RunCount", [&](const std::optional<std::wstring>& stored) {
        count = NextRunCount(stored ? ParseInt(*stored) : 0);
        return std::optional<std::wstring>(std::to_wstring(count));
    });
    if (count == 0) {
        // No settings file to count in: this start counts from what can be
        // read, as every start without one does.
        count = NextRunCount(ReadIniInt(L"Common", L"RunCount", 0));
    }
    module.RunCount = count;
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
