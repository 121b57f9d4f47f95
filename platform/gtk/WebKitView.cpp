// The browser view's engine on WebKitGTK: a WebKitWebView placed inside a
// launcher window, whose signals become the neutral view events.
//
// How the engine's signals map:
// - decide-policy, navigation action: before a navigation of any frame,
//   reloads and redirects included. Loads the view starts itself have been
//   announced synchronously already (so a handler can stop them before
//   anything is requested) and pass. A middle click on a link asks for a
//   new window.
// - decide-policy, new-window action, and the create signal: a new-window
//   request; no window is ever made.
// - decide-policy, response: a top-level answer of HTTP 400 or more is
//   refused (the old page stays) and reported as a failed navigation.
//   Answers meant to be saved, or that the engine cannot show, are refused
//   and offered to the host as downloads; so is every download the engine
//   starts itself (download-started of the context).
// - load-changed committed / finished, load-failed (always handled, so the
//   engine's error page never shows), notify::title.
// - print: handled, so no print dialog ever opens. enter-/leave-fullscreen:
//   handled, so the engine never changes the window; the host does. script-dialog: the engine's own
//   in-view dialog, but titled with the launcher window's title instead of the page address.
// - web-process-terminated and the page watch (on notify::is-web-process-
//   responsive): the page failed, unless the process was ended by the view
//   itself (a stuck page it recovers or leaves, or a page it let go).
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "platform/gtk/WebKitInternals.h"

#include <memory>

namespace plat::gtkbackend {
namespace {

const char FULL_SCREEN_REFUSAL[] =
    "(function () {"
    "  var refuse = function () {"
    "    return Promise.reject(new TypeError('Full screen is not allowed here'));"
    "  };"
    "  var e = Element.prototype, d = Document.prototype;"
    "  e.requestFullscreen = refuse;"
    "  if (e.webkitRequestFullscreen) e.webkitRequestFullscreen = function () {};"
    "  if (e.webkitRequestFullScreen) e.webkitRequestFullScreen = function () {};"
    "  Object.defineProperty(d, 'fullscreenEnabled', { get: function () { return false; } });"
    "  if ('webkitFullscreenEnabled' in d)"
    "    Object.defineProperty(d, 'webkitFullscreenEnabled', { get: function () { return false; } "
    "});"
    "})();";

// Input from the player this recent makes a download theirs.
constexpr gint64 PLAYER_ACTION_US = 1000 * 1000;

// Every document and frame: no scroll bars, and so no scrolling by the user
// either; the operator's pages are made to fit. Frames lose the sunken
// border the engine gives them unless the page asks for one.
const char DOCUMENT_STYLE[] = "html, body { overflow: hidden !important; }\n"
                              "::-webkit-scrollbar { display: none !important; "
                              "width: 0 !important; height: 0 !important; }\n"
                              "iframe, frame { border-style: none; }\n";

std::wstring ToWide(const char* utf8) {
    return utf8 ? Utf8ToWide(utf8) : std::wstring();
}

std::string ToUtf8(const char* text) {
    return text ? text : "";
}

bool IsAttachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (!headers) {
        return false;
    }
    const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
    return disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// The first label inside widget, depth first.
GtkLabel* FindLabel(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) {
        return GTK_LABEL(widget);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    GtkLabel* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item && !found; item = item->next) {
        found = FindLabel(GTK_WIDGET(item->data));
    }
    g_list_free(children);
    return found;
}

std::string NormalizedUri(const std::string& uri) {
    WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
    const char* normalized = webkit_uri_request_get_uri(request);
    std::string result = normalized ? normalized : uri;
    g_object_unref(request);
    return result;
}

// The engine binds no key to undo and redo in text fields; a page expects
// the usual ones to work.
gboolean OnEditingKey(WebKitWebView* view, GdkEventKey* event, gpointer) {
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (state == GDK_CONTROL_MASK && key == GDK_KEY_z) {
        webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
        return TRUE;
    }
    if ((state == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_z) ||
        (state == GDK_CONTROL_MASK && key == GDK_KEY_y)) {
        webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
        return TRUE;
    }
    return FALSE;
}

class CWebKitView final : public IWebView {
public:
    CWebKitView(HWND parent, IWebViewEvents& events) : Parent(parent), Events(events) {}

    ~CWebKitView() override {
        *Alive = false;
        Watch.reset();
        if (DialogHook != 0) {
            g_signal_remove_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET),
                                          DialogHook);
        }
        g_signal_handlers_disconnect_by_data(SharedWebContext(), this);
        if (Toplevel) {
            g_signal_handlers_disconnect_by_data(Toplevel, this);
            g_object_remove_weak_pointer(G_OBJECT(Toplevel),
                                         reinterpret_cast<gpointer*>(&Toplevel));
        }
        if (View) {
            g_signal_handlers_disconnect_by_data(View, this);
            if (!Gone) {
                if (IsWindow(Parent)) {
                    RemoveChild(Parent, GTK_WIDGET(View));
                }
                gtk_widget_destroy(GTK_WIDGET(View));
            }
            g_object_unref(View);
        }
    }

    bool Init(const RECT& rect, const std::wstring& initialUrl) {
        Toplevel = GetGtkWindow(Parent);
        if (!Toplevel) {
            return false;
        }
        // The window's own handling of a click leaves the keyboard with the
        // window; the page takes it back, so that typing reaches it.
        g_object_add_weak_pointer(G_OBJECT(Toplevel), reinterpret_cast<gpointer*>(&Toplevel));
        g_signal_connect_after(Toplevel, "set-focus", G_CALLBACK(OnWindowFocusMoved), this);
        g_signal_connect(Toplevel, "event", G_CALLBACK(OnWindowEvent), this);
        Content = webkit_user_content_manager_new();
        // A game starts its music on load, as in a browser where the player
        // allowed sound once.
        WebKitWebsitePolicies* policies =
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
        View = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                            "user-content-manager", Content, "website-policies",
                                            policies, nullptr));
        g_object_unref(policies);
        g_object_unref(Content); // the view keeps it
        g_object_ref_sink(View); // ours until we are destroyed, whatever the window does

        WebKitSettings* settings = webkit_web_view_get_settings(View);
        // Script popups must reach us as requests (to be handed to the form);
        // blocked silently they would be lost.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);

        g_signal_connect(View, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(View, "create", G_CALLBACK(OnCreate), this);
        g_signal_connect(View, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(View, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(View, "notify::title", G_CALLBACK(OnTitle), this);
        g_signal_connect(View, "context-menu", G_CALLBACK(OnContextMenu), this);
        g_signal_connect(View, "key-press-event", G_CALLBACK(OnKey), this);
        g_signal_connect(View, "key-release-event", G_CALLBACK(OnKey), this);
        g_signal_connect(View, "key-press-event", G_CALLBACK(OnEditingKey), nullptr);
        g_signal_connect(View, "button-press-event", G_CALLBACK(OnButton), this);
        g_signal_connect_after(View, "focus-in-event", G_CALLBACK(OnFocusIn), this);
        g_signal_connect(View, "print", G_CALLBACK(OnPrint), this);
        g_signal_connect(View, "enter-fullscreen", G_CALLBACK(OnEnterFullScreen), this);
        g_signal_connect(View, "leave-fullscreen", G_CALLBACK(OnLeaveFullScreen), this);
        g_signal_connect(View, "script-dialog", G_CALLBACK(OnScriptDialog), this);
        g_signal_connect(View, "web-process-terminated", G_CALLBACK(OnProcessEnded), this);
        g_signal_connect(SharedWebContext(), "download-started", G_CALLBACK(OnDownloadStarted),
                         this);
        // The window may destroy the widget before we go; from then on the
        // view is silent.
        g_signal_connect(View, "destroy", G_CALLBACK(OnDestroy), this);

        AddFullScreenRefusal();
        if (!PlaceChild(Parent, GTK_WIDGET(View), rect)) {
            return false;
        }
        gtk_widget_show(GTK_WIDGET(View));
        Watch = std::make_unique<CPageWatch>(View, [this] { OnStuck(); });
        // A new view is blank already. Loading the blank page would only put
        // it into the history, where a game page's history.back() would
        // return to it and leave the player an empty window.
        if (!initialUrl.empty() && initialUrl != L"about:blank") {
            Navigate(initialUrl);
        }
        return true;
    }

    HWND GetHandle() const override {
        return reinterpret_cast<HWND>(const_cast<CWebKitView*>(this));
    }

    void SetRect(const RECT& rect) override {
        if (Live()) {
            PlaceChild(Parent, GTK_WIDGET(View), rect);
        }
    }

    void Show(bool show) override {
        if (Live()) {
            gtk_widget_set_visible(GTK_WIDGET(View), show);
        }
    }

    bool Navigate(const std::wstring& url) override {
        if (!Live() || url.empty()) {
            return false;
        }
        const std::string uri = NormalizedUri(WideToUtf8(url));
        if (!Announce(uri)) {
            return true; // stopped by a handler: nothing is loaded
        }
        Load(uri);
        return true;
    }

    bool NavigatePost(const std::wstring& url, const std::string& body) override {
        FormFields fields;
        if (!Live() || url.empty() || !ParseFormBody(body, fields)) {
            return false;
        }
        const std::string uri = NormalizedUri(WideToUtf8(url));
        if (!Announce(uri)) {
            return true;
        }
        RecoverIfStuck();
        Unrelease();
        Pending = {};
        // The posting page has no address of its own, so the view reports
        // nothing for it; the post itself arrives as an announced navigation.
        webkit_web_view_load_html(View, BuildFormPostPage(uri, fields).c_str(), nullptr);
        ProcessGone = false;
        return true;
    }

    void Reload() override {
        if (!Live()) {
            return;
        }
        // A page whose process ended has no address of its own any more.
        const char* current = webkit_web_view_get_uri(View);
        const std::string uri = current && *current ? current : Shown;
        if (uri.empty() || !Announce(uri)) {
            return;
        }
        if (ProcessGone || (Watch && Watch->Stuck())) {
            Load(uri); // nothing left to reload in a fresh process
            return;
        }
        Pending = uri;
        webkit_web_view_reload(View);
        WatchPendingLoad();
    }

    void ReleasePage() override {
        if (!Live() || ProcessGone) {
            return; // no process to end
        }
        Pending.clear();
        if (FullScreen) {
            const auto alive = Alive;
            FullScreen = false;
            Events.FullScreenLeft();
            if (!*alive || !Live()) {
                return;
            }
        }
        // No page to ask until the next load brings a fresh process.
        if (Watch) {
            Watch->Pause();
        }
        ProcessGone = true;
        ProcessProven = false;
        Released = true;
        ++EndsExpected;
        webkit_web_view_terminate_web_process(View);
    }

    void FocusDocument() override {
        if (!Live()) {
            return;
        }
        // A script dialog's field inside the view keeps the keyboard.
        GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(View));
        GtkWidget* focus =
            GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
        if (focus && focus != GTK_WIDGET(View) && gtk_widget_is_ancestor(focus, GTK_WIDGET(View))) {
            return;
        }
        // The engine gives the page the focus with the view, back to the
        // element (or frame) that had it. No script is run for it: any
        // script run from here has its result sent back as a value of the
        // script engine, which would start a whole script engine in this
        // process (megabytes) for an answer nobody reads.
        if (!gtk_widget_has_focus(GTK_WIDGET(View))) {
            gtk_widget_grab_focus(GTK_WIDGET(View));
        }
    }

    // Keys reach the page through the toolkit's own delivery, where the
    // shortcut filter sits; there is no separate accelerator pass.
    bool TranslateAccelerator(const MSG&) override { return false; }

    void RefuseDrops() override {
        if (Live()) {
            gtk_drag_dest_unset(GTK_WIDGET(View));
        }
    }

    void SetHideScrollBars(bool hide) override {
        if (!Live() || hide == ScrollBarsHidden) {
            return;
        }
        ScrollBarsHidden = hide;
        if (hide) {
            WebKitUserStyleSheet* sheet =
                webkit_user_style_sheet_new(DOCUMENT_STYLE, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
            webkit_user_content_manager_add_style_sheet(Content, sheet);
            webkit_user_style_sheet_unref(sheet);
        } else {
            webkit_user_content_manager_remove_all_style_sheets(Content);
        }
    }

    void SetContextMenuEnabled(bool enabled) override { ContextMenu = enabled; }

    void SetFullScreenAllowed(bool allowed) override {
        if (!Live() || allowed == FullScreenAllowed) {
            return;
        }
        FullScreenAllowed = allowed;
        if (allowed) {
            webkit_user_content_manager_remove_all_scripts(Content);
        } else {
            AddFullScreenRefusal();
        }
    }

private:
    // Pages see full screen refused the way a browser refuses it: the request
    // fails and fullscreenEnabled is false.
    void AddFullScreenRefusal() {
        WebKitUserScript* script =
            webkit_user_script_new(FULL_SCREEN_REFUSAL, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(Content, script);
        webkit_user_script_unref(script);
    }

    // Raises BeforeNavigate for a load the view starts itself. False when a
    // handler stopped it (or the view died meanwhile); otherwise the
    // engine's own question for it is answered without asking again.
    bool Announce(const std::string& uri) {
        bool cancel = false;
        const auto alive = Alive;
        Events.BeforeNavigate(Utf8ToWide(uri), nullptr, 0, cancel);
        if (!*alive || cancel || !Live()) {
            return false;
        }
        Announced = uri;
        return true;
    }

    void Load(const std::string& uri) {
        RecoverIfStuck();
        Unrelease();
        Pending = uri;
        // Ours and announced already, also when it is started again.
        Announced = uri;
        webkit_web_view_load_uri(View, uri.c_str());
        // The engine has started a process for it if there was none: one
        // that ReleasePage must end even before anything is shown.
        ProcessGone = false;
        WatchPendingLoad();
    }

    // The player is leaving the page: a process that does not take the load
    // is not waited for. Only one that has shown it works: a process still
    // starting up (slowly, on a busy machine) is no hung page.
    void WatchPendingLoad() {
        if (Watch && ProcessProven) {
            Watch->WatchLoad([this] { OnLoadHung(); });
        }
    }

    // Ended without a word: the page is being left, and the load the player
    // asked for goes on in a fresh process.
    void OnLoadHung() {
        if (Pending.empty()) {
            return; // it went through after all
        }
        const std::string uri = Pending;
        if (!ProcessGone) {
            ++EndsExpected;
            webkit_web_view_terminate_web_process(View);
        }
        ProcessProven = false;
        if (Watch) {
            Watch->Restart();
        }
        Pending = uri;
        Announced = uri;
        webkit_web_view_load_uri(View, uri.c_str());
        ProcessGone = false;
    }

    // A page process that stopped answering would never take the next load:
    // it is ended, and the engine starts a fresh one for that load. True
    // when it was ended.
    bool RecoverIfStuck() {
        if (!Watch || !Watch->Stuck()) {
            return false;
        }
        ++EndsExpected;
        webkit_web_view_terminate_web_process(View);
        Watch->Restart();
        ProcessProven = false;
        return true;
    }

    // A load after ReleasePage runs in the fresh process the engine starts
    // for it; that one is watched again.
    void Unrelease() {
        if (Released) {
            Released = false;
            if (Watch) {
                Watch->Restart();
            }
        }
    }

    void OnStuck() {
        const auto alive = Alive;
        if (!Reported) {
            Reported = true;
            Events.PageFailed();
            if (!*alive || !Live()) {
                return;
            }
        }
        // A load of ours that the stuck process holds up is started again.
        if (!Pending.empty()) {
            const std::string uri = Pending;
            Load(uri);
        }
    }

    void RequestNewWindow(const char* uri, PlayerAction action) {
        Events.NewWindowRequested(ToWide(uri), action);
    }

    // The engine knows whether a navigation came from the player's input;
    // which input it was is ours to tell.
    PlayerAction ActionBehind(WebKitNavigationAction* action) const {
        return webkit_navigation_action_is_user_gesture(action) ? LastAction : 0;
    }

    // Downloads come without that knowledge: input just before counts.
    PlayerAction RecentAction() const {
        return LastInput != 0 && g_get_monotonic_time() - LastInput < PLAYER_ACTION_US ? LastAction
                                                                                       : 0;
    }

    void PlayerActed() {
        LastInput = g_get_monotonic_time();
        ++LastAction;
        // Someone waits for the page now: does it still answer?
        if (Watch) {
            Watch->PlayerActed();
        }
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        // Decided here, synchronously, and kept alive through handlers that
        // might tear the view down.
        g_object_ref(decision);
        bool use = true;
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            use = self->DecideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            break;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            use = false;
            self->RequestNewWindow(
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)),
                self->ActionBehind(action));
            break;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            use = self->DecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
            break;
        default:
            break;
        }
        if (use) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        g_object_unref(decision);
        return TRUE;
    }

    bool DecideNavigation(WebKitNavigationPolicyDecision* decision) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(decision);
        const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string uri = raw ? raw : "";
        const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
        const PlayerAction player = ActionBehind(action);
        if (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            webkit_navigation_action_get_mouse_button(action) == 2) {
            RequestNewWindow(raw, player);
            return false;
        }
        if (!Announced.empty() && uri == Announced &&
            !webkit_navigation_action_is_redirect(action)) {
            Announced.clear();
            return true;
        }
        bool cancel = false;
        Events.BeforeNavigate(Utf8ToWide(uri), nullptr, player, cancel);
        return !cancel;
    }

    bool DecideResponse(WebKitResponsePolicyDecision* decision) {
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(decision) &&
            webkit_uri_response_get_status_code(response) >= 400) {
            // Refusing the answer keeps the old page; the engine then reports
            // the load as interrupted, which must count as a real failure.
            HttpErrorPending = true;
            return false;
        }
        if (IsAttachment(response) ||
            !webkit_response_policy_decision_is_mime_type_supported(decision)) {
            Events.DownloadRequested(ToWide(webkit_uri_request_get_uri(
                                         webkit_response_policy_decision_get_request(decision))),
                                     RecentAction());
            return false;
        }
        return true;
    }

    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        self->RequestNewWindow(
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)),
            self->ActionBehind(action));
        return nullptr;
    }

    static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (!self->Live() || webkit_download_get_web_view(download) != self->View) {
            return;
        }
        // Stopped where the engine asks where to save it: nothing is written,
        // and the engine is not cut off in the middle of starting it.
        g_signal_connect(
            download, "decide-destination",
            G_CALLBACK(+[](WebKitDownload* started, const char*, gpointer) -> gboolean {
                webkit_download_cancel(started);
                return TRUE;
            }),
            nullptr);
        self->Events.DownloadRequested(
            ToWide(webkit_uri_request_get_uri(webkit_download_get_request(download))),
            self->RecentAction());
    }

    static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) {
        return TRUE; // nothing is printed and no dialog opens
    }

    // Handled: the engine shows the element over the whole view but leaves
    // the window to the host, which makes the view cover the monitor.
    static gboolean OnEnterFullScreen(WebKitWebView* view, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (!self->FullScreenAllowed) {
            // A page that got past the refusal is taken out again at once.
            webkit_web_view_evaluate_javascript(view, "document.exitFullscreen()", -1, nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
            return TRUE;
        }
        if (!self->FullScreen) {
            self->FullScreen = true;
            self->Events.FullScreenEntered();
        }
        return TRUE;
    }

    static gboolean OnLeaveFullScreen(WebKitWebView*, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (self->FullScreen) {
            self->FullScreen = false;
            self->Events.FullScreenLeft();
        }
        // The engine completes the exit itself; it finds no window of its
        // own to restore.
        return FALSE;
    }

    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer data) {
        // The engine makes its own dialog after this handler and puts it
        // inside the view; it is retitled as it is put there.
        auto* self = static_cast<CWebKitView*>(data);
        if (self->DialogHook == 0) {
            self->DialogHook = g_signal_add_emission_hook(
                g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, OnParentSet, data, nullptr);
        }
        return FALSE;
    }

    static gboolean OnParentSet(GSignalInvocationHint*, guint count, const GValue* values,
                                gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        GtkWidget* widget = count > 0 ? GTK_WIDGET(g_value_get_object(&values[0])) : nullptr;
        if (!widget || !self->Live() || gtk_widget_get_parent(widget) != GTK_WIDGET(self->View)) {
            return TRUE; // not yet: keep watching
        }
        if (GtkLabel* title = FindLabel(widget)) {
            gtk_label_set_text(title, WideToUtf8(GetWindowTitle(self->Parent)).c_str());
        }
        self->DialogHook = 0;
        return FALSE; // done: the hook goes
    }

    static void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && self->EndsExpected > 0) {
            --self->EndsExpected;
            return; // ours, to recover
        }
        self->ProcessGone = true;
        self->ProcessProven = false;
        if (self->Watch) {
            self->Watch->Restart(); // nothing left to wait for
        }
        if (self->FullScreen) {
            self->FullScreen = false;
            self->Events.FullScreenLeft();
        }
        if (!self->Reported) {
            self->Reported = true;
            self->Events.PageFailed();
        }
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (self->Watch) {
            self->Watch->SignOfLife();
        }
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->LoadFailed = false;
            self->HttpErrorPending = false;
            break;
        case WEBKIT_LOAD_COMMITTED:
            // A page in a working process again.
            self->Pending.clear();
            self->ProcessGone = false;
            self->Reported = false;
            self->Shown = ToUtf8(webkit_web_view_get_uri(view));
            self->Events.NavigationCommitted(ToWide(webkit_web_view_get_uri(view)), view);
            break;
        case WEBKIT_LOAD_FINISHED:
            self->ProcessProven = true;
            // A failed load also finishes; the failure has been reported.
            if (!self->LoadFailed) {
                self->Events.DocumentFinished(ToWide(webkit_web_view_get_uri(view)), view);
            }
            break;
        default:
            break;
        }
    }

    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, const char* uri,
                                 GError* error, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        self->LoadFailed = true;
        self->Pending.clear();
        if (self->Released) {
            return TRUE; // a load cut short by letting the page go is no failure
        }
        // An address of a kind the engine does not load (mailto:, a custom
        // scheme) is no network failure.
        bool aborted =
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
        if (self->HttpErrorPending) {
            self->HttpErrorPending = false;
            aborted = false;
        }
        self->Events.NavigationFailed(ToWide(uri), view, aborted);
        return TRUE; // never the engine's error page
    }

    static void OnTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
        static_cast<CWebKitView*>(data)->Events.TitleChanged(
            ToWide(webkit_web_view_get_title(view)));
    }

    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer data) {
        return static_cast<CWebKitView*>(data)->ContextMenu ? FALSE : TRUE;
    }

    static gboolean OnKey(WebKitWebView* view, GdkEventKey* event, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (event->type == GDK_KEY_PRESS) {
            self->PlayerActed();
            // Escape always ends a page's full screen, whatever the page does
            // with the key.
            if (self->FullScreen && event->keyval == GDK_KEY_Escape) {
                webkit_web_view_evaluate_javascript(view, "document.exitFullscreen()", -1, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
                return TRUE;
            }
        }
        // Every key reaches the page, hotkeys of games included: the engine
        // binds no browser action (reload, print, find, new window,
        // history) to a key, and what the page itself does with one goes
        // through the same policy as its other requests.
        return FALSE;
    }

    static gboolean OnButton(WebKitWebView*, GdkEventButton*, gpointer data) {
        static_cast<CWebKitView*>(data)->PlayerActed();
        return FALSE;
    }

    static void OnWindowFocusMoved(GtkWindow*, GtkWidget* focus, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        if (!focus && self->Live() && gtk_widget_get_visible(GTK_WIDGET(self->View))) {
            self->FocusDocument();
        }
    }

    // A click into the window or the window becoming active, while nothing
    // in it has the keyboard.
    static gboolean OnWindowEvent(GtkWidget* window, GdkEvent* event, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        const bool click = event->type == GDK_BUTTON_PRESS;
        const bool activated = event->type == GDK_FOCUS_CHANGE && event->focus_change.in;
        if ((click || activated) && !gtk_window_get_focus(GTK_WINDOW(window))) {
            OnWindowFocusMoved(GTK_WINDOW(window), nullptr, self);
        }
        return FALSE;
    }

    static gboolean OnFocusIn(WebKitWebView*, GdkEventFocus*, gpointer data) {
        static_cast<CWebKitView*>(data)->FocusDocument();
        return FALSE;
    }

    static void OnDestroy(WebKitWebView* view, gpointer data) {
        static_cast<CWebKitView*>(data)->Gone = true;
        static_cast<CWebKitView*>(data)->Watch.reset();
        g_signal_handlers_disconnect_by_data(view, data);
    }

    // The widget exists and still belongs to a window.
    bool Live() const { return View && !Gone; }

    HWND Parent;
    GtkWindow* Toplevel = nullptr; // the parent's, while it exists
    IWebViewEvents& Events;
    WebKitWebView* View = nullptr;
    WebKitUserContentManager* Content = nullptr;
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::string Announced; // a load of ours already reported
    std::string Pending;   // a load of ours not yet committed
    std::string Shown;     // the address of the last committed page
    std::unique_ptr<CPageWatch> Watch;
    gint64 LastInput = 0;        // when the player last clicked or pressed a key in the view
    PlayerAction LastAction = 0; // and its number
    gulong DialogHook = 0;       // watching for the engine's next script dialog
    bool FullScreenAllowed = false;
    bool FullScreen = false;    // the page shows full screen with the host's consent
    bool ProcessGone = false;   // the page process ended; nothing is shown
    bool ProcessProven = false; // the page process has finished a load
    bool Reported = false;      // the current failure has been reported
    int EndsExpected = 0;       // processes we ended ourselves
    bool Released = false;      // ReleasePage ended the process; no load since
    bool HttpErrorPending = false;
    bool LoadFailed = false;
    bool ScrollBarsHidden = false;
    bool ContextMenu = false;
    bool Gone = false; // the window destroyed the widget
};

} // namespace

} // namespace plat::gtkbackend

namespace plat {

std::unique_ptr<IWebView> CreateWebView(HWND parent, const RECT& rect,
                                        const std::wstring& initialUrl, IWebViewEvents& events) {
    auto view = std::make_unique<gtkbackend::CWebKitView>(parent, events);
    if (!view->Init(rect, initialUrl)) {
        return nullptr;
    }
    return view;
}

} // namespace plat
