// The floor the launcher is measured against: the smallest WebKitGTK program
// that shows one window of the login screen's size, centred, with one web
// view loading the given address. It does nothing the launcher does beyond
// that, so the difference between the two is what the launcher adds.
//
//   minimal_browser URL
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
    if (argc != 2) {
        g_printerr("usage: minimal_browser URL\n");
        return 2;
    }
    g_set_prgname("minimal_browser");
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
