// Reading what the update decides on from the downloaded descriptor and the
// local record of the last installer started.
#pragma once

#include "update/UpdateDecision.h"

#include <cstdint>
#include <string>

// A descriptor larger than this is no descriptor: it is not read, and no
// update is offered.
inline constexpr std::uintmax_t MAX_DESCRIPTOR_BYTES = 64 * 1024;

// [version] currentversion and upgraderange of the descriptor, and [version]
// lastUpgradeVer of "LastUpgrade.ini"; each empty when missing. A
// descriptor above MAX_DESCRIPTOR_BYTES reads as empty.
UpdateFacts ReadUpdateFacts(const std::wstring& descriptorPath,
                            const std::wstring& lastUpgradeIniPath);
