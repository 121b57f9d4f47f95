#include "platform/gtk/WebKitInternals.h"

namespace plat::gtkbackend {
namespace {

constexpr guint TICK_MS = 1000;
// Long enough for a heavy page's busy moments, short enough that a stuck
// page is noticed while the player still waits for it.
constexpr gint64 UNANSWERED_US = 3 * 1000 * 1000;

} // namespace

CPageWatch::CPageWatch(WebKitWebView* view, std::function<void()> stuck)
    : View(view), Stuck_(std::move(stuck)), Round(std::make_shared<int>(0)) {
    if (gtk_widget_get_mapped(GTK_WIDGET(View))) {
        StartAsking();
    }
    g_signal_connect(View, "notify::is-web-process-responsive", G_CALLBACK(OnResponsive), this);
    // A page out of sight (the login page behind the game, a game in the
    // tray) has nobody waiting for it: asking it every second would only
    // wake the launcher and the page while the player plays.
    g_signal_connect_swapped(View, "map",
                             G_CALLBACK(+[](CPageWatch* self) { self->StartAsking(); }), this);
    g_signal_connect_swapped(View, "unmap",
                             G_CALLBACK(+[](CPageWatch* self) { self->StopAsking(); }), this);
}

CPageWatch::~CPageWatch() {
    StopAsking(); // answers still on their way find nobody
    g_signal_handlers_disconnect_by_data(View, this);
}

void CPageWatch::StartAsking() {
    if (Timer == 0 && !Paused) {
        Timer = g_timeout_add(TICK_MS, OnTick, this);
    }
}

void CPageWatch::StopAsking() {
    if (Timer == 0) {
        return;
    }
    g_source_remove(Timer);
    Timer = 0;
    ++*Round;
    AskedAt = 0;
}

void CPageWatch::Restart() {
    ++*Round;
    AskedAt = 0;
    IsStuck = false;
    if (Paused) {
        Paused = false;
        if (gtk_widget_get_mapped(GTK_WIDGET(View))) {
            StartAsking();
        }
    }
}

void CPageWatch::Pause() {
    StopAsking();
    Paused = true;
    IsStuck = false;
}

gboolean CPageWatch::OnTick(gpointer data) {
    auto* self = static_cast<CPageWatch*>(data);
    if (self->AskedAt == 0) {
        self->Ask();
    } else if (!self->IsStuck && g_get_monotonic_time() - self->AskedAt >= UNANSWERED_US) {
        self->MarkStuck(); // may end this watch's page process and restart it
    }
    return G_SOURCE_CONTINUE;
}

void CPageWatch::OnResponsive(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<CPageWatch*>(data);
    if (!webkit_web_view_get_is_web_process_responsive(view) && !self->IsStuck && !self->Paused) {
        self->MarkStuck();
    }
}

void CPageWatch::Ask() {
    struct Question {
        std::shared_ptr<int> Round;
        int Asked;
        CPageWatch* Watch;
    };
    AskedAt = g_get_monotonic_time();
    webkit_web_view_evaluate_javascript(
        View, "0", -1, "kelvo-page-watch", nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* question = static_cast<Question*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                g_object_unref(value);
            }
            if (error) {
                g_error_free(error); // an answer all the same: the process works
            }
            if (*question->Round == question->Asked) {
                question->Watch->AskedAt = 0;
                question->Watch->IsStuck = false;
            }
            delete question;
        },
        new Question{Round, *Round, this});
}

void CPageWatch::MarkStuck() {
    IsStuck = true;
    Stuck_();
}

} // namespace plat::gtkbackend
