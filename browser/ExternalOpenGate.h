// Decides whether an address a page hands out may go to the desktop's
// browser. Only web addresses leave the launcher, and a page cannot start
// the browser over and over on its own: without the player's click or key
// it may hand out one address per page the launcher loads, and even with
// one at most one a second (a single click cannot open fifty browsers).
#pragma once

#include <cstdint>
#include <string>

class CExternalOpenGate {
public:
    // "http:" or "https:" in any letter case.
    static bool IsWebAddress(const std::wstring& url);

    // nowMs is any steadily increasing clock in milliseconds.
    bool Allow(const std::wstring& url, bool userGesture, std::int64_t nowMs);
    // The launcher loads a page of its choosing: that page may hand out one
    // address on its own again.
    void Renew() { Credit = true; }

    static constexpr std::int64_t GESTURE_INTERVAL_MS = 1000;

private:
    bool Credit = true;
    bool OpenedWithGesture = false;
    std::int64_t LastGestureOpen = 0;
};
