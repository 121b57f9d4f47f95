// The browser view's engine on WebKitGTK: a WebKitWebView placed inside a
// launcher window, whose signals become the neutral view events.
//
// How the engine's signals map:
// - decide-policy, navigation action: before a navigation of any frame.
//   Loads the view starts itself have been announced synchronously already
//   (so a handler can stop them before anything is requested) and pass.
//   A middle click on a link asks for a new window.
// - decide-policy, new-window action, and the create signal: a new-window
//   request; no window is ever made.
// - decide-policy, response: a top-level answer of HTTP 400 or more is
//   refused (the old page stays) and reported as a failed navigation.
//   Answers the engine cannot show are refused instead of downloaded.
// - load-changed committed / finished, load-failed (always handled, so the
//   engine's error page never shows), notify::title.
#include "platform/TextCodec.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "platform/gtk/WebKitInternals.h"

#include <memory>

namespace plat::gtkbackend {
namespace {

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

std::string NormalizedUri(const std::string& uri) {
    WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
    const char* normalized = webkit_uri_request_get_uri(request);
    std::string result = normalized ? normalized : uri;
    g_object_unref(request);
    return result;
}

// Keys that make a browser act instead of the page: reload, stop, print,
// find, new windows and tabs, history. They never reach the page, so
// neither the engine nor a page can turn them into those actions.
bool IsBrowserShortcut(const GdkEventKey* event) {
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl = (state & GDK_CONTROL_MASK) != 0;
    const bool alt = (state & GDK_MOD1_MASK) != 0;
    switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_F5:
    case GDK_KEY_F3:
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
    case GDK_KEY_Refresh:
    case GDK_KEY_Reload:
    case GDK_KEY_Stop:
    case GDK_KEY_Search:
    case GDK_KEY_HomePage:
        return true;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Home:
        return alt;
    case GDK_KEY_r: // reload
    case GDK_KEY_p: // print
    case GDK_KEY_f: // find
    case GDK_KEY_g: // find again
    case GDK_KEY_n: // new window
    case GDK_KEY_t: // new tab
        return ctrl;
    default:
        return false;
    }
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
        if (!GetGtkWindow(Parent)) {
            return false;
        }
        Content = webkit_user_content_manager_new();
        View = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                            "user-content-manager", Content, nullptr));
        g_object_unref(Content); // the view keeps it
        g_object_ref_sink(View); // ours until we are destroyed, whatever the window does

        WebKitSettings* settings = webkit_web_view_get_settings(View);
        // Script popups must reach us as requests (to be handed to the form);
        // blocked silently they would be lost.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);

        g_signal_connect(View, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(View, "create", G_CALLBACK(OnCreate), this);
        g_signal_connect(View, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(View, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(View, "notify::title", G_CALLBACK(OnTitle), this);
        g_signal_connect(View, "context-menu", G_CALLBACK(OnContextMenu), this);
        g_signal_connect(View, "key-press-event", G_CALLBACK(OnKey), this);
        g_signal_connect(View, "key-release-event", G_CALLBACK(OnKey), this);
        g_signal_connect(View, "key-press-event", G_CALLBACK(OnEditingKey), nullptr);
        // The window may destroy the widget before we go; from then on the
        // view is silent.
        g_signal_connect(View, "destroy", G_CALLBACK(OnDestroy), this);

        if (!PlaceChild(Parent, GTK_WIDGET(View), rect)) {
            return false;
        }
        gtk_widget_show(GTK_WIDGET(View));
        if (!initialUrl.empty()) {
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
        webkit_web_view_load_uri(View, uri.c_str());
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
        // The posting page has no address of its own, so the view reports
        // nothing for it; the post itself arrives as an announced navigation.
        webkit_web_view_load_html(View, BuildFormPostPage(uri, fields).c_str(), nullptr);
        return true;
    }

    void Reload() override {
        if (Live()) {
            webkit_web_view_reload(View);
        }
    }

    void FocusDocument() override {
        if (Live()) {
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

private:
    // Raises BeforeNavigate for a load the view starts itself. False when a
    // handler stopped it (or the view died meanwhile); otherwise the
    // engine's own question for it is answered without asking again.
    bool Announce(const std::string& uri) {
        bool cancel = false;
        const auto alive = Alive;
        Events.BeforeNavigate(Utf8ToWide(uri), nullptr, cancel);
        if (!*alive || cancel || !Live()) {
            return false;
        }
        Announced = uri;
        return true;
    }

    void RequestNewWindow(const char* uri) { Events.NewWindowRequested(ToWide(uri)); }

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
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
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
        if (kind == WEBKIT_NAVIGATION_TYPE_RELOAD) {
            return true; // the same document again, not a new navigation
        }
        if (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
            webkit_navigation_action_get_mouse_button(action) == 2) {
            RequestNewWindow(raw);
            return false;
        }
        if (!Announced.empty() && uri == Announced &&
            !webkit_navigation_action_is_redirect(action)) {
            Announced.clear();
            return true;
        }
        bool cancel = false;
        Events.BeforeNavigate(Utf8ToWide(uri), nullptr, cancel);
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
        return webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE;
    }

    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        self->RequestNewWindow(
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return nullptr;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<CWebKitView*>(data);
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->LoadFailed = false;
            self->HttpErrorPending = false;
            break;
        case WEBKIT_LOAD_COMMITTED:
            self->Events.NavigationCommitted(ToWide(webkit_web_view_get_uri(view)), view);
            break;
        case WEBKIT_LOAD_FINISHED:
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
        bool aborted =
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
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

    static gboolean OnKey(WebKitWebView*, GdkEventKey* event, gpointer) {
        return IsBrowserShortcut(event) ? TRUE : FALSE;
    }

    static void OnDestroy(WebKitWebView* view, gpointer data) {
        static_cast<CWebKitView*>(data)->Gone = true;
        g_signal_handlers_disconnect_by_data(view, data);
    }

    // The widget exists and still belongs to a window.
    bool Live() const { return View && !Gone; }

    HWND Parent;
    IWebViewEvents& Events;
    WebKitWebView* View = nullptr;
    WebKitUserContentManager* Content = nullptr;
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::string Announced; // a load of ours already reported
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
