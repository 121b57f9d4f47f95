#include "platform/gtk/WebKitInternals.h"

namespace plat::gtkbackend {
namespace {

// As long as the engine gives a request of its own before it says a page
// does not answer.
constexpr guint ANSWER_MS = 3000;
// On top of that: a page busy for a while (a heavy script, a long parse)
// answers within it, one that hangs does not; a player who gets no answer
// for this long has given up waiting anyway.
constexpr guint GRACE_MS = 7000;
// How long leaving a page may wait for its process to show it is alive. A
// working process answers in milliseconds; one that does not is ended, and
// the page it shows is being left anyway.
constexpr guint LOAD_ANSWER_MS = 1000;

void AnyChild(GtkWidget* child, gpointer data) {
    if (gtk_widget_get_visible(child)) {
        *static_cast<bool*>(data) = true;
    }
}

} // namespace

CPageWatch::CPageWatch(WebKitWebView* view, std::function<void()> stuck)
    : View(view), Stuck_(std::move(stuck)), Round(std::make_shared<int>(0)) {
    g_signal_connect(View, "notify::is-web-process-responsive", G_CALLBACK(OnResponsive), this);
    // A page out of sight has nobody waiting for it; one that is still
    // stuck when it shows again counts from then on.
    g_signal_connect_swapped(View, "map", G_CALLBACK(+[](CPageWatch* self) {
                                 if (self->Unresponsive()) {
                                     self->StartGrace();
                                 }
                             }),
                             this);
}

CPageWatch::~CPageWatch() {
    Restart(); // answers still on their way find nobody
    g_signal_handlers_disconnect_by_data(View, this);
}

bool CPageWatch::Stuck() const {
    return IsStuck || (!Paused && Unresponsive() && !DialogShowing());
}

void CPageWatch::Restart() {
    StopTimer(AskTimer);
    StopTimer(GraceTimer);
    StopTimer(LoadTimer);
    ++*Round;
    QuestionOpen = false;
    Unanswered = false;
    Hung = nullptr;
    IsStuck = false;
    Paused = false;
}

void CPageWatch::Pause() {
    Restart();
    Paused = true;
}

void CPageWatch::PlayerActed() {
    // The engine's own dialog takes the player's input; the page waits.
    if (Paused || IsStuck || AskTimer != 0 || Unanswered || DialogShowing()) {
        return;
    }
    AskTimer = g_timeout_add(ANSWER_MS, OnUnanswered, this);
    Ask();
}

void CPageWatch::WatchLoad(std::function<void()> hung) {
    StopTimer(LoadTimer);
    if (Paused) {
        return;
    }
    Hung = std::move(hung);
    LoadTimer = g_timeout_add(LOAD_ANSWER_MS, OnLoadUnanswered, this);
    Ask();
}

void CPageWatch::SignOfLife() {
    StopTimer(LoadTimer);
    Hung = nullptr;
}

void CPageWatch::Ask() {
    if (QuestionOpen) {
        return; // its answer serves every waiting party
    }
    QuestionOpen = true;
    struct Question {
        std::shared_ptr<int> Round;
        int Asked;
        CPageWatch* Watch;
    };
    // A question the page's process answers on the thread that runs its
    // scripts, without a script: a script's answer arrives as a value of
    // the script engine, and taking it would start a whole script engine in
    // this process (megabytes, for an answer nobody reads).
    webkit_web_view_can_execute_editing_command(
        View, WEBKIT_EDITING_COMMAND_COPY, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* question = static_cast<Question*>(data);
            GError* error = nullptr;
            webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source), result,
                                                               &error);
            if (error) {
                g_error_free(error); // an answer all the same: the process works
            }
            if (*question->Round == question->Asked) {
                question->Watch->Answered();
            }
            delete question;
        },
        new Question{Round, *Round, this});
}

void CPageWatch::Answered() {
    QuestionOpen = false;
    StopTimer(AskTimer);
    Unanswered = false;
    SignOfLife();
    if (!EngineSaysUnresponsive()) {
        StopTimer(GraceTimer);
        IsStuck = false;
    }
}

void CPageWatch::OnResponsive(WebKitWebView*, GParamSpec*, gpointer data) {
    auto* self = static_cast<CPageWatch*>(data);
    if (self->EngineSaysUnresponsive()) {
        self->StartGrace();
    } else if (!self->Unanswered) {
        self->StopTimer(self->GraceTimer);
        self->IsStuck = false;
    }
}

gboolean CPageWatch::OnUnanswered(gpointer data) {
    auto* self = static_cast<CPageWatch*>(data);
    self->AskTimer = 0;
    self->Unanswered = true;
    self->StartGrace();
    return G_SOURCE_REMOVE;
}

gboolean CPageWatch::OnGraceOver(gpointer data) {
    auto* self = static_cast<CPageWatch*>(data);
    self->GraceTimer = 0;
    if (!self->Unresponsive()) {
        return G_SOURCE_REMOVE;
    }
    if (self->DialogShowing()) {
        self->StartGrace(); // the player's answer is awaited, however long
        return G_SOURCE_REMOVE;
    }
    if (gtk_widget_get_mapped(GTK_WIDGET(self->View))) {
        self->MarkStuck(); // may end this page's process and restart the watch
    }
    return G_SOURCE_REMOVE;
}

gboolean CPageWatch::OnLoadUnanswered(gpointer data) {
    auto* self = static_cast<CPageWatch*>(data);
    self->LoadTimer = 0;
    std::function<void()> hung = std::move(self->Hung);
    self->Hung = nullptr;
    if (self->DialogShowing()) {
        return G_SOURCE_REMOVE; // a leave prompt: the player decides
    }
    if (hung) {
        hung(); // may restart this watch
    }
    return G_SOURCE_REMOVE;
}

bool CPageWatch::Unresponsive() const {
    return Unanswered || EngineSaysUnresponsive();
}

bool CPageWatch::EngineSaysUnresponsive() const {
    return !webkit_web_view_get_is_web_process_responsive(View);
}

// The engine shows a page's dialogs (and its own questions for the page)
// inside the view, as its children; nothing else lives there.
bool CPageWatch::DialogShowing() const {
    bool found = false;
    gtk_container_forall(GTK_CONTAINER(View), AnyChild, &found);
    return found;
}

void CPageWatch::StartGrace() {
    if (GraceTimer == 0 && !Paused && !IsStuck) {
        GraceTimer = g_timeout_add(GRACE_MS, OnGraceOver, this);
    }
}

void CPageWatch::StopTimer(guint& timer) {
    if (timer != 0) {
        g_source_remove(timer);
        timer = 0;
    }
}

void CPageWatch::MarkStuck() {
    IsStuck = true;
    Stuck_();
}

} // namespace plat::gtkbackend
