// Hiding the game window to the notification area and bringing it back:
// with a StatusNotifierItem watcher on a private session bus, with a real
// X11 system tray, and with neither.
#include "GameTestSupport.h"
#include "platform/PopupMenu.h"
#include "platform/TrayIcon.h"
#include "platform/Window.h"
#include "support/TestHome.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
// X11 names a constant like the tray state the tests look for.
#undef None
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gametest;

namespace {

const std::string TestRoot = TestHomeFolder();

// Only the first interface of this description is registered. OnProperty answers the
// host-registered and protocol-version properties with fixed values, and a host's registration is
// accepted but not recorded.
constexpr const char* WATCHER_XML = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

// A StatusNotifierWatcher with a host, as a desktop panel runs it, on a
// thread and connection of its own so that the launcher's blocking calls
// to it are answered. It drops items whose bus name goes away.
class CTestWatcher {
public:
    // The watcher gets a main context and loop of its own, so its bus traffic is dispatched on its
    // thread and never waits for the UI thread's pumping. The constructor returns only once Start
    // has reported.
    CTestWatcher() {
        Context = g_main_context_new();
        Loop = g_main_loop_new(Context, FALSE);
        // The promise lives on the constructor's stack; the thread sets it before ready.get()
        // below returns, so the captured reference is used only while it exists.
        std::promise<bool> started;
        auto ready = started.get_future();
        Thread = std::thread([this, &started] {
            // Made the thread-default context before Start, so the connection Start creates
            // delivers its method calls and signals to this thread's loop.
            g_main_context_push_thread_default(Context);
            started.set_value(Start());
            g_main_loop_run(Loop);
            // Stop runs on the watcher's own thread, after the destructor has quit the loop.
            Stop();
            g_main_context_pop_thread_default(Context);
        });
        // This is false when the environment names no session bus, when the connection fails, or
        // when the watcher name was not obtained as primary owner.
        Started = ready.get();
    }
    // Quitting the loop ends the thread, and Stop closes the connection, which takes the watcher's
    // name off the bus. This is how the tests take a host away.
    ~CTestWatcher() {
        g_main_loop_quit(Loop);
        Thread.join();
        g_main_loop_unref(Loop);
        g_main_context_unref(Context);
    }
    bool Started = false;

    std::vector<std::string> Items() {
        // Returns a copy under Lock, because OnMethod and OnOwnerChanged change Registered on the
        // watcher's thread.
        std::lock_guard guard(Lock);
        return Registered;
    }
    // Calls a method of the item as a host does on a click; no answer awaited.
    void CallItem(const std::string& item, const char* method) {
        // No callback is given, so the reply is dropped. The two integers are the click's
        // coordinates, as the item interface's Activate and ContextMenu methods take them.
        g_dbus_connection_call(Bus, item.c_str(), "/StatusNotifierItem",
                               "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 10, 10),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr, nullptr);
    }
    // A property of the item, fetched on the watcher's thread while the UI
    // thread goes on answering.
    GVariant* ItemProperty(const std::string& item, const char* name) {
        // The blocking call is made on the watcher's thread. The item belongs to the launcher in
        // this process and is answered by the UI thread, so the UI thread must keep pumping, or it
        // would wait on itself.
        std::promise<GVariant*> answer;
        auto future = answer.get_future();
        struct Request {
            CTestWatcher* Self;
            std::string Item;
            const char* Name;
            std::promise<GVariant*>* Answer;
        } request{this, item, name, &answer};
        // Context belongs to the watcher's thread, so the function is queued to run there rather
        // than here.
        g_main_context_invoke(
            Context,
            [](gpointer data) {
                auto* r = static_cast<Request*>(data);
                GVariant* reply = g_dbus_connection_call_sync(
                    r->Self->Bus, r->Item.c_str(), "/StatusNotifierItem",
                    "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", r->Name),
                    G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
                GVariant* value = nullptr;
                // When there is no reply (an error, or no answer within 5000 ms), value stays
                // null; the tests assert against that.
                if (reply != nullptr) {
                    // The unboxed value is a new reference, and the caller of ItemProperty must
                    // unref it.
                    g_variant_get(reply, "(v)", &value);
                    g_variant_unref(reply);
                }
                r->Answer->set_value(value);
                return G_SOURCE_REMOVE;
            },
            &request);
        // The future is polled with a zero wait instead of get(), so that the UI thread goes on
        // dispatching while it waits.
        PumpUntil(
            [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return future.get();
    }

private:
    bool Start() {
        // Under TrayTest this is the private bus started in SetUpTestSuite.
        const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address == nullptr) {
            return false;
        }
        // A connection of its own, not the process's shared bus connection, so it belongs to this
        // thread's context and can be closed without touching the launcher's connection.
        Bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (Bus == nullptr) {
            return false;
        }
        Node = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
        // There is no set-property handler, so every property is read-only.
        static const GDBusInterfaceVTable vtable{OnMethod, OnProperty, nullptr, {}};
        Registration = g_dbus_connection_register_object(
            Bus, "/StatusNotifierWatcher", Node->interfaces[0], &vtable, this, nullptr, nullptr);
        // NameOwnerChanged is watched so that an item whose owner leaves the bus is dropped, as a
        // panel would drop it.
        Subscription = g_dbus_connection_signal_subscribe(
            Bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, this,
            nullptr);
        // Flag 4 asks the bus not to queue the request, and reply 1 means primary owner. A second
        // watcher started while another holds the name therefore fails at once, which is why the
        // restart test destroys the old watcher first.
        GVariant* owned = g_dbus_connection_call_sync(
            Bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4U),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        guint32 result = 0;
        if (owned != nullptr) {
            g_variant_get(owned, "(u)", &result);
            g_variant_unref(owned);
        }
        return result == 1;
    }
    void Stop() {
        g_dbus_connection_signal_unsubscribe(Bus, Subscription);
        g_dbus_connection_unregister_object(Bus, Registration);
        g_dbus_connection_close_sync(Bus, nullptr, nullptr);
        g_object_unref(Bus);
        g_dbus_node_info_unref(Node);
    }
    // The service string is recorded exactly as sent. A repeated registration is appended again,
    // so the tests' size checks would count it twice.
    static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<CTestWatcher*>(data);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            std::lock_guard guard(self->Lock);
            self->Registered.emplace_back(service);
        }
        // Every method gets an empty reply, registrations of hosts included, so the caller's
        // blocking call returns.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // Any name other than the two fixed ones gets the list of registered items; the description
    // declares only RegisteredStatusNotifierItems besides them.
    static GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* name, GError**, gpointer data) {
        auto* self = static_cast<CTestWatcher*>(data);
        const std::string property = name;
        if (property == "IsStatusNotifierHostRegistered") {
            return g_variant_new_boolean(TRUE);
        }
        if (property == "ProtocolVersion") {
            return g_variant_new_int32(0);
        }
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
        std::lock_guard guard(self->Lock);
        for (const std::string& item : self->Registered) {
            g_variant_builder_add(&items, "s", item.c_str());
        }
        return g_variant_builder_end(&items);
    }
    // The signal carries the name, the old owner and the new owner. An empty new owner means the
    // name has left the bus.
    static void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer data) {
        auto* self = static_cast<CTestWatcher*>(data);
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        if (*newOwner != '\0') {
            return;
        }
        std::lock_guard guard(self->Lock);
        // Only an item registered under exactly that bus name is removed. An emptied list thus
        // shows that the launcher gave its item's name up.
        std::erase(self->Registered, std::string(name));
    }

    GMainContext* Context = nullptr;
    GMainLoop* Loop = nullptr;
    std::thread Thread;
    GDBusConnection* Bus = nullptr;
    GDBusNodeInfo* Node = nullptr;
    guint Registration = 0;
    guint Subscription = 0;
    std::mutex Lock;
    std::vector<std::string> Registered;
};

// The private bus is started here before the stage is made, so the launcher's session bus
// connection goes to it.
class TrayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A private session bus, so that no desktop's tray host and no other
        // test's watcher takes part.
        // Starting it unsets DISPLAY, which the windows still need.
        const std::string display = g_getenv("DISPLAY") != nullptr ? g_getenv("DISPLAY") : "";
        TestBus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(TestBus);
        // DISPLAY is put back as it was read before the bus started (empty if it was unset).
        g_setenv("DISPLAY", display.c_str(), TRUE);
        Site = new CGameSite();
        Stage = new CGameStage(*Site);
    }
    static void TearDownTestSuite() {
        delete Stage;
        delete Site;
        // Stopped rather than taken down, and never released: the launcher
        // keeps its connection to the bus for the whole process, and taking
        // down (which releasing does) waits 30 s for that connection to end.
        g_test_dbus_stop(TestBus);
    }
    // Each test enters the game anew and waits for its page. The pause lets the title bar be drawn
    // before a test clicks it.
    void SetUp() override {
        Game = Stage->EnterGame(Site->Url("/game?entergame=1"));
        ASSERT_NE(Game, nullptr);
        ASSERT_TRUE(Stage->WaitForGamePage(*Game));
        PumpFor(300);
    }
    // This frees the form even when it was left hidden in the tray.
    void TearDown() override { Stage->EndVisit(); }

    void ClickTrayButton() {
        // The click is real pointer input, so it must land on the window actually shown.
        ASSERT_TRUE(WaitUntilOnScreen(*Game));
        ClickAt(ScreenPointOf(*Game, Game->TrayButton.Rect));
    }
    bool Hidden() { return !plat::IsWindowVisible(Game->GetHwnd()); }
    bool GameGone() { return Stage->Module->FormGame == nullptr; }

    static GTestDBus* TestBus;
    static CGameSite* Site;
    static CGameStage* Stage;
    CFormGame* Game = nullptr;
};

GTestDBus* TrayTest::TestBus = nullptr;
CGameSite* TrayTest::Site = nullptr;
CGameStage* TrayTest::Stage = nullptr;

TEST_F(TrayTest, StatusNotifierItemBringsTheWindowBackAndOffersItsMenu) {
    // The watcher is made before the tray button is clicked, so the launcher finds a
    // StatusNotifier host rather than none.
    CTestWatcher watcher;
    ASSERT_TRUE(watcher.Started);
    // Windowed first: "open" brings it back in the mode it left in.
    ASSERT_TRUE(Game->ExitFullScreen());
    // 1250 is the width the windowed mode gives the window.
    ASSERT_TRUE(PumpUntil([&] {
        RECT r{};
        plat::GetWindowRect(Game->GetHwnd(), &r);
        return r.right - r.left == 1250;
    }));

    ClickTrayButton();
    // Hidden and registered together: the button both hides the window and puts an item on the
    // bus.
    ASSERT_TRUE(PumpUntil([&] { return Hidden() && watcher.Items().size() == 1; }));
    const std::string item = watcher.Items()[0];
    EXPECT_EQ(plat::GetNotifyIconHost(Game->GetHwnd(), 156), plat::TrayHost::StatusNotifier);
    GVariant* tip = watcher.ItemProperty(item, "ToolTip");
    ASSERT_NE(tip, nullptr);
    const gchar* tipTitle = nullptr;
    // The ToolTip property is a struct of icon name, pixmaps, title and description, so child 2 is
    // its title.
    g_variant_get_child(tip, 2, "&s", &tipTitle);
    EXPECT_STREQ(tipTitle, "kelvoVarnhold");
    g_variant_unref(tip);
    GVariant* pixmaps = watcher.ItemProperty(item, "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    EXPECT_GT(g_variant_n_children(pixmaps), 0U) << "the icon's pictures";
    g_variant_unref(pixmaps);

    // A primary click shows the window and takes the item away.
    watcher.CallItem(item, "Activate");
    // The watcher drops items only when their bus name goes, so an empty list means the launcher
    // released the item's name on showing the window.
    ASSERT_TRUE(PumpUntil([&] { return !Hidden() && watcher.Items().empty(); }));

    // The item's menu: open.
    ClickTrayButton();
    ASSERT_TRUE(PumpUntil([&] { return Hidden() && watcher.Items().size() == 1; }));
    // The pointer is moved first, so that the menu, which opens at the pointer, can be checked
    // against 1500,900.
    Xdotool("mousemove --sync 1500 900");
    {
        // Down then Return picks the first item of the menu; the delay gives the menu time between
        // keys.
        CMenuKeys menu("key --delay 100 Down Return");
        menu.ScreenshotName = "tray_menu_open";
        watcher.CallItem(watcher.Items()[0], "ContextMenu");
        ASSERT_TRUE(PumpUntil([&] { return !Hidden() && watcher.Items().empty(); }));
        EXPECT_EQ(menu.Items, (std::vector<std::string>{"打开", "退出"}));
        // At the pointer.
        EXPECT_NEAR(menu.MenuRect.left, 1500, 12);
        EXPECT_NEAR(menu.MenuRect.top, 900, 12);
    }
    RECT shown{};
    plat::GetWindowRect(Game->GetHwnd(), &shown);
    // Brought back windowed, at the size it had when hidden.
    EXPECT_EQ(shown.right - shown.left, 1250);
    EXPECT_FALSE(Game->FullScreen);

    // Exit answered No leaves it hidden with its item; Yes ends the visit.
    ClickTrayButton();
    ASSERT_TRUE(PumpUntil([&] { return Hidden() && watcher.Items().size() == 1; }));
    // No is answered first, then Yes; each round opens the menu again and picks its second item.
    for (const int answer : {GTK_RESPONSE_NO, GTK_RESPONSE_YES}) {
        CBoxAnswerer boxes(answer);
        CMenuKeys menu("key --delay 100 Down Down Return");
        watcher.CallItem(watcher.Items()[0], "ContextMenu");
        ASSERT_TRUE(PumpUntil([&] { return boxes.Texts.size() == 1; }));
        EXPECT_EQ(boxes.Texts[0], "此操作将退出游戏，是否继续？");
        // The pause gives a No its chance to do anything wrong before hidden state and item are
        // checked.
        PumpFor(500);
        if (answer == GTK_RESPONSE_NO) {
            EXPECT_TRUE(Hidden());
            EXPECT_EQ(watcher.Items().size(), 1U);
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return GameGone() && watcher.Items().empty(); }));
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Login()));
    EXPECT_TRUE(plat::IsWindowVisible(Stage->Back()));
}

TEST_F(TrayTest, WithoutAnyTrayTheWindowIsMinimisedInstead) {
    // Neither a watcher nor a system tray is on the private bus and display in this test.
    ASSERT_EQ(plat::FindTrayHost(), plat::TrayHost::None);
    ClickTrayButton();
    EXPECT_TRUE(PumpUntil([&] { return plat::IsIconic(Game->GetHwnd()); }));
    // The window was minimised rather than given an icon.
    EXPECT_FALSE(Game->TrayIconAdded);
}

// Starts a program in a process group of its own; killed with the group.
// Its output goes nowhere, so that a test that dies cannot leave it holding
// the test's own output open.
pid_t Spawn(const char* const argv[]) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new process group whose id is the child's pid, so kill(-pid) reaches the program and any
    // children it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH. On failure pid is -1, which the callers' greater-than-zero
    // checks catch.
    if (posix_spawnp(&pid, argv[0], &files, &attributes, const_cast<char* const*>(argv), environ) !=
        0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

TEST_F(TrayTest, SystemTrayIconTakesTheWindowBackOnAClick) {
    const char* const trayer[] = {"trayer", "--edge",        "bottom",  "--align",
                                  "right",  "--widthtype",   "request", "--height",
                                  "32",     "--SetDockType", "true",    nullptr};
    const pid_t tray = Spawn(trayer);
    ASSERT_GT(tray, 0) << "trayer is needed";
    // Not asserted at once: trayer must still be stopped when the tray never comes up, so the
    // result is asserted at the end.
    const bool trayUp =
        PumpUntil([] { return plat::FindTrayHost() == plat::TrayHost::SystemTray; }, 10000);
    if (trayUp) {
        ClickTrayButton();
        ASSERT_TRUE(PumpUntil([&] { return Hidden(); }));
        EXPECT_EQ(plat::GetNotifyIconHost(Game->GetHwnd(), 156), plat::TrayHost::SystemTray);
        // The icon is the toolkit's plug window inside the tray.
        GdkWindow* plug = nullptr;
        // Every mapped plug among the toplevels is looked at; the last one found is kept.
        ASSERT_TRUE(PumpUntil([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* it = windows; it != nullptr; it = it->next) {
                if (GTK_IS_PLUG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
                    plug = gtk_widget_get_window(GTK_WIDGET(it->data));
                }
            }
            g_list_free(windows);
            return plug != nullptr;
        })) << "the icon was not embedded";
        PumpFor(500);
        Screenshot("system_tray_icon");
        int x = 0;
        int y = 0;
        // The plug's origin in screen coordinates; the click goes to its middle.
        gdk_window_get_origin(plug, &x, &y);
        ClickAt(POINT{x + gdk_window_get_width(plug) / 2, y + gdk_window_get_height(plug) / 2});
        EXPECT_TRUE(PumpUntil([&] { return !Hidden(); }));
        // Once the window is back, no tray host is recorded for it any more.
        EXPECT_EQ(plat::GetNotifyIconHost(Game->GetHwnd(), 156), plat::TrayHost::None);
    }
    // The negative pid signals the whole group Spawn made, and waitpid reaps trayer.
    kill(-tray, SIGTERM);
    waitpid(tray, nullptr, 0);
    ASSERT_TRUE(trayUp) << "the tray did not take the selection";
}

// A panel that restarts takes its tray host with it. Back in time, the
// icon is there again and the window stays in the tray; gone for good, the
// window comes back by itself.
TEST_F(TrayTest, StatusNotifierItemFollowsARestartedHostAndTheWindowOutlivesALostOne) {
    // Held by pointer so the host can be destroyed and made again within the test.
    auto watcher = std::make_unique<CTestWatcher>();
    ASSERT_TRUE(watcher->Started);
    ClickTrayButton();
    ASSERT_TRUE(PumpUntil([&] { return Hidden() && watcher->Items().size() == 1; }));

    // Destroyed before the new one is made, since a watcher cannot take the name while another
    // holds it.
    watcher.reset();
    watcher = std::make_unique<CTestWatcher>();
    ASSERT_TRUE(watcher->Started);
    // The launcher is given up to 30 s to notice the new host and register its item there.
    ASSERT_TRUE(PumpUntil([&] { return watcher->Items().size() == 1; }, 30000))
        << "the item did not register with the new host";
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(plat::GetNotifyIconHost(Game->GetHwnd(), 156), plat::TrayHost::StatusNotifier);
    watcher->CallItem(watcher->Items()[0], "Activate");
    ASSERT_TRUE(PumpUntil([&] { return !Hidden() && watcher->Items().empty(); }))
        << "the item at the new host does not bring the window back";

    ClickTrayButton();
    ASSERT_TRUE(PumpUntil([&] { return Hidden() && watcher->Items().size() == 1; }));
    // This time no host follows, and the window must come back by itself within 60 s.
    watcher.reset();
    EXPECT_TRUE(PumpUntil([&] { return !Hidden(); }, 60000))
        << "with no tray left the window stayed hidden";
    EXPECT_EQ(plat::GetNotifyIconHost(Game->GetHwnd(), 156), plat::TrayHost::None);
}

pid_t StartTrayer() {
    const char* const trayer[] = {"trayer", "--edge",        "bottom",  "--align",
                                  "right",  "--widthtype",   "request", "--height",
                                  "32",     "--SetDockType", "true",    nullptr};
    return Spawn(trayer);
}

void StopTrayer(pid_t tray) {
    kill(-tray, SIGTERM);
    waitpid(tray, nullptr, 0);
}

// The icon's plug window, once it is embedded in a tray.
GdkWindow* EmbeddedPlug() {
    // Unlike the scan in the earlier test, a plug counts here only once it is embedded, so an icon
    // window still waiting for a tray is not taken for a docked one.
    GdkWindow* plug = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_PLUG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)) &&
            gtk_plug_get_embedded(GTK_PLUG(it->data))) {
            plug = gtk_widget_get_window(GTK_WIDGET(it->data));
        }
    }
    g_list_free(windows);
    return plug;
}

TEST_F(TrayTest, SystemTrayIconComesBackToARestartedTrayAndTheWindowOutlivesALostOne) {
    pid_t tray = StartTrayer();
    ASSERT_GT(tray, 0) << "trayer is needed";
    ASSERT_TRUE(PumpUntil([] { return plat::FindTrayHost() == plat::TrayHost::SystemTray; }, 30000))
        << "the tray did not take the selection";
    ClickTrayButton();
    ASSERT_TRUE(PumpUntil([&] { return Hidden() && EmbeddedPlug() != nullptr; }, 30000));

    // trayer is stopped and started again while the window is in the tray.
    StopTrayer(tray);
    tray = StartTrayer();
    ASSERT_GT(tray, 0);
    // Not asserted yet, so the second trayer is still stopped when docking fails.
    const bool docked = PumpUntil([&] { return EmbeddedPlug() != nullptr; }, 30000);
    // The toolkit may make the plug's window anew while it docks.
    PumpFor(1000);
    // Fetched again after the pause, because the plug's window may have been replaced while
    // docking.
    GdkWindow* plug = EmbeddedPlug();
    if (docked && plug != nullptr) {
        EXPECT_TRUE(Hidden());
        int x = 0;
        int y = 0;
        gdk_window_get_origin(plug, &x, &y);
        ClickAt(POINT{x + gdk_window_get_width(plug) / 2, y + gdk_window_get_height(plug) / 2});
        EXPECT_TRUE(PumpUntil([&] { return !Hidden(); }))
            << "the icon in the restarted tray does not bring the window back";

        ClickTrayButton();
        EXPECT_TRUE(PumpUntil([&] { return Hidden() && EmbeddedPlug() != nullptr; }, 30000));
    }
    // With the tray stopped for good, the window must come back by itself.
    StopTrayer(tray);
    ASSERT_TRUE(docked) << "the icon did not dock in the restarted tray";
    EXPECT_TRUE(PumpUntil([&] { return !Hidden(); }, 60000))
        << "with no tray left the window stayed hidden";
}

// A tray may take the icon's window down with it (one that ends before it
// kept the window to hand back, or one that destroys what it embeds). The
// launcher goes on; the icon waits in a fresh window for a tray.
TEST_F(TrayTest, IconWindowDestroyedByTheTrayLeavesTheLauncherRunning) {
    const pid_t tray = StartTrayer();
    ASSERT_GT(tray, 0) << "trayer is needed";
    const bool trayUp =
        PumpUntil([] { return plat::FindTrayHost() == plat::TrayHost::SystemTray; }, 30000);
    GdkWindow* plug = nullptr;
    if (trayUp) {
        ClickTrayButton();
        // The assignment inside the condition keeps the plug found by the last successful check.
        EXPECT_TRUE(
            PumpUntil([&] { return Hidden() && (plug = EmbeddedPlug()) != nullptr; }, 30000));
    }
    if (plug != nullptr) {
        // As another client does it: the icon's window goes without a word.
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XDestroyWindow(other, gdk_x11_window_get_xid(plug));
        XCloseDisplay(other);
        // After three seconds the window is still hidden and still recorded with the system tray.
        PumpFor(3000);
        EXPECT_TRUE(Hidden());
        EXPECT_EQ(plat::GetNotifyIconHost(Game->GetHwnd(), 156), plat::TrayHost::SystemTray);
        EXPECT_TRUE(PumpUntil([] { return EmbeddedPlug() != nullptr; }, 30000))
            << "no fresh icon in the tray";
    }
    // The tray is stopped before the asserts, so that a failed test cannot leave trayer running.
    StopTrayer(tray);
    ASSERT_TRUE(trayUp) << "the tray did not take the selection";
    ASSERT_NE(plug, nullptr) << "the icon was not embedded";
    EXPECT_TRUE(PumpUntil([&] { return !Hidden(); }, 60000))
        << "with no tray left the window stayed hidden";
}

} // namespace
