// Runs the UI thread's main context until a condition holds, for tests that
// wait on windows, the window manager or a web view without fixed sleeps.
#pragma once

#include <chrono>
#include <functional>
#include <glib.h>

inline bool PumpMainContextUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(2000);
        }
    }
    return true;
}
