// Notification-area icons: a StatusNotifierItem on the session bus where a
// watcher with a host runs, the X11 system tray (XEmbed, through the
// toolkit's status icon) elsewhere.
#define GDK_DISABLE_DEPRECATION_WARNINGS // the status icon is the XEmbed client
#include "platform/TrayIcon.h"

#include "platform/MessageLoop.h"
#include "platform/Resources.h"
#include "platform/TextCodec.h"
#include "platform/Window.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// X11 names a constant after what TrayHost needs as well.
#undef None
constexpr Window NO_X_WINDOW = 0;

namespace plat {

struct PlatformIcon {
    std::vector<ResourceData> Images; // PNG files, smallest first
};

namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr int BUS_TIMEOUT_MS = 2000;

constexpr const char* ITEM_XML = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// How long a tray that went away (a panel restarting) has to come back
// before the icon moves to another tray or its window is shown.
constexpr guint HOST_RETURN_SECONDS = 5;

struct ShownIcon {
    NotifyIconData Data;
    TrayHost Host = TrayHost::None;
    // StatusNotifierItem
    std::string BusName;
    guint Registration = 0;
    // The unique bus name of the watcher that holds the item; empty while
    // no watcher does.
    std::string WatcherOwner;
    // X11 system tray
    GtkStatusIcon* StatusIcon = nullptr;
    // The toolkit's window that the tray embeds.
    GtkWidget* Plug = nullptr;
    guint RenewIdle = 0;
    // Running while the icon's tray is gone.
    guint HostLostTimer = 0;
};

using IconKey = std::pair<HWND, UINT>;
std::map<IconKey, std::unique_ptr<ShownIcon>> Icons;
unsigned ItemCounter = 0;
guint WatcherWatch = 0;

GDBusConnection* SessionBus() {
    static GDBusConnection* bus = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    }
    return bus;
}

GVariant* CallSync(const char* destination, const char* path, const char* interface,
                   const char* method, GVariant* parameters, const GVariantType* replyType) {
    GDBusConnection* bus = SessionBus();
    if (bus == nullptr) {
        if (parameters != nullptr) {
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        return nullptr;
    }
    return g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
                                       replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, BUS_TIMEOUT_MS,
                                       nullptr, nullptr);
}

bool StatusNotifierHostPresent() {
    GVariant* owned =
        CallSync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "NameHasOwner", g_variant_new("(s)", WATCHER_NAME), G_VARIANT_TYPE("(b)"));
    if (owned == nullptr) {
        return false;
    }
    gboolean hasOwner = FALSE;
    g_variant_get(owned, "(b)", &hasOwner);
    g_variant_unref(owned);
    if (!hasOwner) {
        return false;
    }
    // A watcher without a host would take the item and show it nowhere.
    GVariant* reply =
        CallSync(WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", WATCHER_NAME, "IsStatusNotifierHostRegistered"),
                 G_VARIANT_TYPE("(v)"));
    if (reply == nullptr) {
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool registered =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return registered;
}

bool SystemTrayPresent() {
    if (!InitializePlatform()) {
        return false;
    }
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(xdisplay));
    const Atom atom = XInternAtom(xdisplay, selection.c_str(), False);
    return XGetSelectionOwner(xdisplay, atom) != NO_X_WINDOW;
}

GdkPixbuf* DecodePng(const ResourceData& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
        return nullptr;
    }
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.Data, png.Size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr) {
            g_object_ref(pixbuf);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

// The icon's images as the item's pixmaps: ARGB32 in network byte order.
GVariant* IconPixmaps(HICON icon) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (icon != nullptr) {
        for (const ResourceData& png : icon->Images) {
            GdkPixbuf* decoded = DecodePng(png);
            if (decoded == nullptr) {
                continue;
            }
            GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
            g_object_unref(decoded);
            const int width = gdk_pixbuf_get_width(pixbuf);
            const int height = gdk_pixbuf_get_height(pixbuf);
            const int stride = gdk_pixbuf_get_rowstride(pixbuf);
            const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
            std::vector<guchar> argb;
            argb.reserve(static_cast<std::size_t>(width) * height * 4);
            for (int y = 0; y < height; ++y) {
                const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
                for (int x = 0; x < width; ++x) {
                    const guchar* p = row + x * 4;
                    argb.insert(argb.end(), {p[3], p[0], p[1], p[2]});
                }
            }
            g_object_unref(pixbuf);
            GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(),
                                                        argb.size(), sizeof(guchar));
            g_variant_builder_add(&builder, "(ii@ay)", width, height, bytes);
        }
    }
    return g_variant_builder_end(&builder);
}

void PostClick(const ShownIcon& icon, UINT mouseMessage) {
    if ((icon.Data.Flags & NIF_MESSAGE) != 0 && icon.Data.CallbackMessage != 0) {
        PostWindowMessage(icon.Data.Window, icon.Data.CallbackMessage, icon.Data.Id,
                          static_cast<LPARAM>(mouseMessage));
    }
}

void OnItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    const auto* icon = static_cast<const ShownIcon*>(data);
    const std::string name = method;
    if (name == "Activate") {
        PostClick(*icon, WM_LBUTTONUP);
    } else if (name == "ContextMenu") {
        PostClick(*icon, WM_RBUTTONUP);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* OnItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* property, GError**, gpointer data) {
    const auto* icon = static_cast<const ShownIcon*>(data);
    const std::string name = property;
    const std::string tip = WideToUtf8(icon->Data.Tip);
    if (name == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (name == "Id" || name == "Title") {
        return g_variant_new_string(tip.c_str());
    }
    if (name == "Status") {
        return g_variant_new_string("Active");
    }
    if (name == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (name == "IconName") {
        return g_variant_new_string("");
    }
    if (name == "IconPixmap") {
        return IconPixmaps(icon->Data.Icon);
    }
    if (name == "ToolTip") {
        return g_variant_new("(s@a(iiay)ss)", "", IconPixmaps(nullptr), tip.c_str(), "");
    }
    if (name == "ItemIsMenu") {
        return g_variant_new_boolean(FALSE);
    }
    return nullptr;
}

GDBusInterfaceInfo* ItemInterface() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(ITEM_XML, nullptr);
    return node != nullptr ? node->interfaces[0] : nullptr;
}

void WithdrawStatusNotifier(ShownIcon& icon) {
    GDBusConnection* bus = SessionBus();
    if (bus == nullptr) {
        return;
    }
    if (icon.Registration != 0) {
        g_dbus_connection_unregister_object(bus, icon.Registration);
        icon.Registration = 0;
    }
    // The watcher drops the item when its name goes.
    if (!icon.BusName.empty()) {
        GVariant* reply =
            CallSync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "ReleaseName", g_variant_new("(s)", icon.BusName.c_str()), nullptr);
        if (reply != nullptr) {
            g_variant_unref(reply);
        }
        icon.BusName.clear();
    }
}

std::string WatcherOwner() {
    GVariant* reply =
        CallSync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "GetNameOwner", g_variant_new("(s)", WATCHER_NAME), G_VARIANT_TYPE("(s)"));
    if (reply == nullptr) {
        return {};
    }
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner != nullptr ? owner : "";
    g_variant_unref(reply);
    return result;
}

void WatchForWatcher();

bool ShowAsStatusNotifier(ShownIcon& icon) {
    GDBusConnection* bus = SessionBus();
    GDBusInterfaceInfo* info = ItemInterface();
    if (bus == nullptr || info == nullptr) {
        return false;
    }
    static const GDBusInterfaceVTable vtable{OnItemMethod, OnItemProperty, nullptr, {}};
    // One item per process name and path: a second icon shown at the same
    // time would find the path taken and go to the X11 tray instead.
    icon.Registration =
        g_dbus_connection_register_object(bus, ITEM_PATH, info, &vtable, &icon, nullptr, nullptr);
    if (icon.Registration == 0) {
        return false;
    }
    icon.BusName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                   std::to_string(++ItemCounter);
    constexpr guint32 DO_NOT_QUEUE = 4;
    constexpr guint32 PRIMARY_OWNER = 1;
    GVariant* owned = CallSync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", icon.BusName.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"));
    guint32 result = 0;
    if (owned != nullptr) {
        g_variant_get(owned, "(u)", &result);
        g_variant_unref(owned);
    }
    if (result != PRIMARY_OWNER) {
        icon.BusName.clear();
        WithdrawStatusNotifier(icon);
        return false;
    }
    GVariant* registered =
        CallSync(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
                 g_variant_new("(s)", icon.BusName.c_str()), nullptr);
    if (registered == nullptr) {
        WithdrawStatusNotifier(icon);
        return false;
    }
    g_variant_unref(registered);
    icon.WatcherOwner = WatcherOwner();
    WatchForWatcher();
    return true;
}

void OnStatusIconActivate(GtkStatusIcon*, gpointer data) {
    PostClick(*static_cast<const ShownIcon*>(data), WM_LBUTTONUP);
}

void OnStatusIconMenu(GtkStatusIcon*, guint, guint, gpointer data) {
    PostClick(*static_cast<const ShownIcon*>(data), WM_RBUTTONUP);
}

void StartHostLostTimer(ShownIcon& icon);
void StopHostLostTimer(ShownIcon& icon);
bool ShowInSystemTray(ShownIcon& icon);

// Tears the toolkit's icon down. Its window may have gone with the tray
// that held it while the toolkit still speaks to it on the way out: an X
// error about that must not end the launcher.
void DestroyStatusIcon(ShownIcon& icon) {
    if (icon.RenewIdle != 0) {
        g_source_remove(icon.RenewIdle);
        icon.RenewIdle = 0;
    }
    if (icon.Plug != nullptr) {
        g_signal_handlers_disconnect_by_data(icon.Plug, &icon);
        icon.Plug = nullptr;
    }
    if (icon.StatusIcon == nullptr) {
        return;
    }
    // Hiding it reports it undocked: nothing of that may reach the icon.
    g_signal_handlers_disconnect_by_data(icon.StatusIcon, &icon);
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    gtk_status_icon_set_visible(icon.StatusIcon, FALSE);
    g_object_unref(icon.StatusIcon);
    icon.StatusIcon = nullptr;
    gdk_x11_display_error_trap_pop_ignored(display);
}

gboolean RenewStatusIcon(gpointer data) {
    auto* icon = static_cast<ShownIcon*>(data);
    icon->RenewIdle = 0;
    DestroyStatusIcon(*icon);
    ShowInSystemTray(*icon);
    StartHostLostTimer(*icon);
    return G_SOURCE_REMOVE;
}

// A tray that ends may take the icon's window with it (it did not keep it
// to hand back). Left to itself the toolkit would then destroy the icon
// under the status icon that still holds it, and end the launcher over the
// X errors that brings; a fresh icon instead waits for the next tray.
gboolean OnPlugWindowGone(GtkWidget*, GdkEvent*, gpointer data) {
    auto* icon = static_cast<ShownIcon*>(data);
    if (icon->RenewIdle == 0) {
        icon->RenewIdle = g_idle_add(RenewStatusIcon, icon);
    }
    return TRUE;
}

void WatchPlugWindow(ShownIcon& icon) {
    GdkWindow* window = gdk_x11_window_lookup_for_display(
        gdk_display_get_default(), gtk_status_icon_get_x11_window_id(icon.StatusIcon));
    gpointer owner = nullptr;
    if (window != nullptr) {
        gdk_window_get_user_data(window, &owner);
    }
    if (owner != nullptr && GTK_IS_WIDGET(owner)) {
        icon.Plug = GTK_WIDGET(owner);
        g_signal_connect(icon.Plug, "destroy-event", G_CALLBACK(OnPlugWindowGone), &icon);
    }
}

void OnStatusIconEmbedded(GtkStatusIcon* statusIcon, GParamSpec*, gpointer data) {
    auto* icon = static_cast<ShownIcon*>(data);
    // The toolkit docks the icon again by itself in a tray that comes back.
    if (gtk_status_icon_is_embedded(statusIcon)) {
        StopHostLostTimer(*icon);
    } else {
        StartHostLostTimer(*icon);
    }
}

bool ShowInSystemTray(ShownIcon& icon) {
    GdkPixbuf* pixbuf = nullptr;
    if (icon.Data.Icon != nullptr && !icon.Data.Icon->Images.empty()) {
        pixbuf = DecodePng(icon.Data.Icon->Images.back());
    }
    icon.StatusIcon = pixbuf != nullptr
                          ? gtk_status_icon_new_from_pixbuf(pixbuf)
                          : gtk_status_icon_new_from_icon_name("application-x-executable");
    if (pixbuf != nullptr) {
        g_object_unref(pixbuf);
    }
    gtk_status_icon_set_tooltip_text(icon.StatusIcon, WideToUtf8(icon.Data.Tip).c_str());
    gtk_status_icon_set_title(icon.StatusIcon, WideToUtf8(icon.Data.Tip).c_str());
    g_signal_connect(icon.StatusIcon, "activate", G_CALLBACK(OnStatusIconActivate), &icon);
    g_signal_connect(icon.StatusIcon, "popup-menu", G_CALLBACK(OnStatusIconMenu), &icon);
    g_signal_connect(icon.StatusIcon, "notify::embedded", G_CALLBACK(OnStatusIconEmbedded), &icon);
    gtk_status_icon_set_visible(icon.StatusIcon, TRUE);
    WatchPlugWindow(icon);
    return true;
}

void Withdraw(ShownIcon& icon) {
    StopHostLostTimer(icon);
    if (icon.Host == TrayHost::StatusNotifier) {
        WithdrawStatusNotifier(icon);
    } else {
        DestroyStatusIcon(icon);
    }
    icon.Host = TrayHost::None;
}

// The icon's tray did not come back. Another tray takes the icon; with
// none, the window gets a primary click, as from the icon itself, so that
// the player is never left with nothing to bring it back by.
gboolean OnHostLost(gpointer data) {
    auto* icon = static_cast<ShownIcon*>(data);
    icon->HostLostTimer = 0;
    if (icon->Host == TrayHost::StatusNotifier && !icon->WatcherOwner.empty()) {
        return G_SOURCE_REMOVE;
    }
    if (icon->Host == TrayHost::SystemTray && icon->StatusIcon != nullptr &&
        gtk_status_icon_is_embedded(icon->StatusIcon)) {
        return G_SOURCE_REMOVE;
    }
    const TrayHost lost = icon->Host;
    Withdraw(*icon);
    if (lost != TrayHost::SystemTray && SystemTrayPresent() && ShowInSystemTray(*icon)) {
        icon->Host = TrayHost::SystemTray;
    } else if (lost != TrayHost::StatusNotifier && StatusNotifierHostPresent() &&
               ShowAsStatusNotifier(*icon)) {
        icon->Host = TrayHost::StatusNotifier;
    } else {
        PostClick(*icon, WM_LBUTTONUP);
    }
    return G_SOURCE_REMOVE;
}

void StartHostLostTimer(ShownIcon& icon) {
    if (icon.HostLostTimer == 0) {
        icon.HostLostTimer = g_timeout_add_seconds(HOST_RETURN_SECONDS, OnHostLost, &icon);
    }
}

void StopHostLostTimer(ShownIcon& icon) {
    if (icon.HostLostTimer != 0) {
        g_source_remove(icon.HostLostTimer);
        icon.HostLostTimer = 0;
    }
}

// A panel that restarts takes its watcher with it, and a new watcher knows
// no items: each item shown registers again with whichever watcher comes.
void OnWatcherAppeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer) {
    for (auto& [key, icon] : Icons) {
        if (icon->Host != TrayHost::StatusNotifier || icon->WatcherOwner == owner) {
            continue;
        }
        icon->WatcherOwner = owner;
        StopHostLostTimer(*icon);
        // Not waited for: a watcher that has just started may be slow to
        // answer, and the UI thread must not wait on it.
        g_dbus_connection_call(
            bus, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem",
            g_variant_new("(s)", icon->BusName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
            BUS_TIMEOUT_MS, nullptr, nullptr, nullptr);
    }
}

void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer) {
    for (auto& [key, icon] : Icons) {
        if (icon->Host == TrayHost::StatusNotifier) {
            icon->WatcherOwner.clear();
            StartHostLostTimer(*icon);
        }
    }
}

void WatchForWatcher() {
    GDBusConnection* bus = SessionBus();
    if (WatcherWatch != 0 || bus == nullptr) {
        return;
    }
    WatcherWatch =
        g_bus_watch_name_on_connection(bus, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       OnWatcherAppeared, OnWatcherVanished, nullptr, nullptr);
}

} // namespace

HICON LoadIconResource(HINSTANCE module, WORD id) {
    static std::map<WORD, std::unique_ptr<PlatformIcon>> loaded;
    auto found = loaded.find(id);
    if (found == loaded.end()) {
        auto icon = std::make_unique<PlatformIcon>();
        icon->Images = FindIconImages(module, id);
        if (icon->Images.empty()) {
            return nullptr;
        }
        found = loaded.emplace(id, std::move(icon)).first;
    }
    return found->second.get();
}

TrayHost FindTrayHost() {
    if (StatusNotifierHostPresent()) {
        return TrayHost::StatusNotifier;
    }
    return SystemTrayPresent() ? TrayHost::SystemTray : TrayHost::None;
}

bool AddNotifyIcon(const NotifyIconData& data) {
    if (!IsWindow(data.Window)) {
        return false;
    }
    const IconKey key{data.Window, data.Id};
    const auto existing = Icons.find(key);
    if (existing != Icons.end()) {
        // One whose tray went away for good is only waiting to be deleted.
        if (existing->second->Host != TrayHost::None) {
            return false;
        }
        Icons.erase(existing);
    }
    auto icon = std::make_unique<ShownIcon>();
    icon->Data = data;
    if (StatusNotifierHostPresent() && ShowAsStatusNotifier(*icon)) {
        icon->Host = TrayHost::StatusNotifier;
    } else if (SystemTrayPresent() && ShowInSystemTray(*icon)) {
        icon->Host = TrayHost::SystemTray;
    } else {
        return false;
    }
    Icons.emplace(key, std::move(icon));
    return true;
}

bool DeleteNotifyIcon(const NotifyIconData& data) {
    const auto found = Icons.find(IconKey{data.Window, data.Id});
    if (found == Icons.end()) {
        return false;
    }
    Withdraw(*found->second);
    Icons.erase(found);
    return true;
}

TrayHost GetNotifyIconHost(HWND window, UINT id) {
    const auto found = Icons.find(IconKey{window, id});
    return found == Icons.end() ? TrayHost::None : found->second->Host;
}

} // namespace plat
