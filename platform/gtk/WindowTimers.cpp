// Window timers: a main-loop source per timer that posts WM_TIMER, so the
// tick arrives through the message loop like any other message.
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/gtk/WindowBackend.h"

#include <map>
#include <utility>

namespace plat {
namespace {

using TimerKey = std::pair<HWND, WPARAM>;

// UI thread only.
std::map<TimerKey, guint>& Timers() {
    static std::map<TimerKey, guint> timers;
    return timers;
}

struct Tick {
    HWND Hwnd;
    WPARAM Id;
};

gboolean OnTick(gpointer data) {
    const auto* tick = static_cast<const Tick*>(data);
    // A timer dies with its window.
    if (!PostWindowMessage(tick->Hwnd, WM_TIMER, tick->Id, 0)) {
        Timers().erase({tick->Hwnd, tick->Id});
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

bool StopTimer(HWND hwnd, WPARAM id) {
    const auto found = Timers().find({hwnd, id});
    if (found == Timers().end()) {
        return false;
    }
    g_source_remove(found->second);
    Timers().erase(found);
    return true;
}

} // namespace

bool SetTimer(HWND hwnd, WPARAM id, UINT ms) {
    return gtkbackend::OnUi(false, [&] {
        if (!IsWindow(hwnd)) {
            return false;
        }
        StopTimer(hwnd, id);
        Timers()[{hwnd, id}] =
            g_timeout_add_full(G_PRIORITY_DEFAULT, ms, OnTick, new Tick{hwnd, id},
                               [](gpointer data) { delete static_cast<Tick*>(data); });
        return true;
    });
}

bool KillTimer(HWND hwnd, WPARAM id) {
    return gtkbackend::OnUi(false, [&] { return StopTimer(hwnd, id); });
}

} // namespace plat
