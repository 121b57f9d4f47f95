/*
 * Number and text rules that decide whether an offered launcher version applies.
 */
#include "update/UpdateDecision.h"

#include "state/TextUtil.h"

#include <vector>

int VersionNumber(const std::wstring& text) {
    return ParseInt(RemoveAll(text, L"."));
}

namespace {

// An item without '-' must equal version. "1000-1002" splits into 1000 and 1002 and matches 1000,
// 1001 and 1002.
bool ItemMatches(const std::wstring& item, int version) {
    if (item.find(L'-') == std::wstring::npos) {
        return ParseInt(item) == version;
    }
    std::vector<std::wstring> bounds;
    SplitString(L"-", item, bounds);
    return bounds.size() == 2 && ParseInt(bounds[0]) <= version && ParseInt(bounds[1]) >= version;
}

} // namespace

bool IsVersionInRange(const std::wstring& range, int version) {
    if (range.empty()) {
        return true;
    }
    std::vector<std::wstring> items;
    SplitString(L",", range, items);
    for (const std::wstring& item : items) {
        if (ItemMatches(item, version)) {
            return true;
        }
    }
    return false;
}

bool UpdateApplies(const UpdateFacts& facts, int launcherVersion) {
    const int offered = VersionNumber(facts.CurrentVersion);
    if (offered == 0) {
        return false;
    }
    const int last = VersionNumber(facts.LastUpgradeVersion);
    return offered > launcherVersion && last < offered &&
           IsVersionInRange(facts.UpgradeRange, launcherVersion);
}

std::wstring UpdatePromptText(const std::wstring& offeredVersion) {
    return L"检测到最新版本[" + offeredVersion + L"]，确认更新！";
}
