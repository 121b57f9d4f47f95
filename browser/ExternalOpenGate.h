// Decides whether an address a page hands out may go to the desktop's
// browser. Only web addresses leave the launcher, and a page cannot start
// the browser over and over on its own: without the player's click or key
// it may hand out one address per page the launcher loads, and each click
// or key of the player's hands out at most one (a single click cannot open
// fifty browsers).
#pragma once

#include "platform/WebView.h"

#include <string>

class CExternalOpenGate {
public:
    // "http:" or "https:" in any letter case.
    static bool IsWebAddress(const std::wstring& url);

    bool Allow(const std::wstring& url, plat::PlayerAction action);
    // The launcher loads a page of its choosing: that page may hand out one
    // address on its own again.
    void Renew() { Credit = true; }

private:
    bool Credit = true;
    plat::PlayerAction LastUsed = 0;
};
