#include "update/VersionCheck.h"

namespace {

bool VersionCheckStarted = false;

} // namespace

void StartVersionCheck() {
    if (VersionCheckStarted) {
        return;
    }
    VersionCheckStarted = true;
    // The descriptor download follows with the update itself.
}
