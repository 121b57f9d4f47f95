// The floor the launcher is measured against: the smallest WebKitGTK program
// that shows one window of the login screen's size, centred, with one web
// view loading the given address. It does nothing the launcher does beyond
// that, so the difference between the two is what the launcher adds.
//
//   minimal_browser [--work-area] URL
//
// --work-area: the window covers the work area instead, as the launcher's
// game window does, so a page is compared at the size it is played at (the
// engine's own surfaces grow with the window).
#include <cstring>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr int WINDOW_WIDTH = 1164;
constexpr int WINDOW_HEIGHT = 704;

void OnDestroy(GtkWidget*, gpointer) {
    gtk_main_quit();
}

} // namespace

int main(int argc, char** argv) {
    const bool workArea = argc == 3 && std::strcmp(argv[1], "--work-area") == 0;
    if (argc != 2 && !workArea) {
        g_printerr("usage: minimal_browser [--work-area] URL\n");
        return 2;
    }
    const char* url = argv[argc - 1];
    g_set_prgname("minimal_browser");
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    if (workArea) {
        GdkRectangle area;
        gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
        gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
        gtk_window_move(GTK_WINDOW(window), area.x, area.y);
    } else {
        gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    }
    g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
