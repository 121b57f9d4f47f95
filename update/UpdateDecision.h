// Whether an update descriptor offers a launcher of a given version a new
// one: pure text and number rules, no files, so every case can be tried
// directly.
#pragma once

#include <string>

// What the decision looks at: the descriptor's "currentversion" and
// "upgraderange" and the version whose installer was started last.
struct UpdateFacts {
    std::wstring CurrentVersion;
    std::wstring UpgradeRange;
    std::wstring LastUpgradeVersion;
};

// A version text as one number: every "." removed, then read as ParseInt
// reads it (so 1.0.0.1 is 1001, 2.0 is 20). 0 when it holds no number or
// the number does not fit.
int VersionNumber(const std::wstring& text);

// True when version falls in range, a comma-separated list of single numbers
// and "low-high" pairs (inclusive); an empty range holds every version.
// Items are read as ParseInt reads them, untrimmed and with their dots, so
// " 1000" is 1000 and "1.0.0.0" is 1. An item with more than one "-", or
// with nothing after its "-", never matches.
bool IsVersionInRange(const std::wstring& range, int version);

// True when the offered version is a number above launcherVersion, above the
// one installed last, and launcherVersion is in the offered range; tested in
// that order.
bool UpdateApplies(const UpdateFacts& facts, int launcherVersion);

// The prompt's text for an offered version, and its caption.
std::wstring UpdatePromptText(const std::wstring& offeredVersion);
inline constexpr wchar_t UPDATE_PROMPT_CAPTION[] = L"升级提醒";
