/*
 * Matches the pressed control by address against the four shortcut buttons, and opens that
 * button's page in the desktop's browser.
 */
#include "forms/ShortcutPages.h"

#include "app/SiteAddresses.h"
#include "state/SystemIntegration.h"
#include "update/Counters.h"

bool OpenShortcutPage(const ShortcutButtons& buttons, const CPXBaseControl* control) {
    // Checked first, so a null control cannot match a shortcut pointer that was left null in
    // buttons.
    if (control == nullptr) {
        return false;
    }
    if (control == buttons.Service) {
        OpenInBrowser(SITE_CUSTOMER_SERVICE);
    } else if (control == buttons.Pay) {
        OpenInBrowser(GetPayPageUrl());
    } else if (control == buttons.Home) {
        OpenInBrowser(SITE_GAME_FRONT_PAGE);
    } else if (control == buttons.Forum) {
        OpenInBrowser(SITE_FORUM_FRONT_PAGE);
    } else {
        return false;
    }
    return true;
}
