// Toolkit widgets hosted inside a window (a browser view), placed at client
// coordinates over the painted buffer.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

namespace plat::gtkbackend {

// Adds the stored client rectangle of each visible hosted child to region. Children that were
// never placed through PlaceChild have no stored rectangle and add nothing. The list from
// gtk_container_get_children is this function's to free, but the widgets in it are not.
void AddChildAreas(WindowRecord* record, cairo_region_t* region) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(record->Overlay));
    for (GList* it = children; it != nullptr; it = it->next) {
        GtkWidget* child = GTK_WIDGET(it->data);
        if (!gtk_widget_get_visible(child)) {
            continue;
        }
        auto* rect = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), "kelvo-rect"));
        if (rect != nullptr) {
            cairo_rectangle_int_t area{rect->left, rect->top, Width(*rect), Height(*rect)};
            cairo_region_union_rectangle(region, &area);
        }
    }
    g_list_free(children);
}

namespace {

// A child shown or hidden changes the window's outline, which otherwise is
// only worked out again when painting changes the clear pixels.
void OnChildVisibility(GObject*, GParamSpec*, gpointer data) {
    // The handle, not the record pointer, is carried as signal data, so a notification for a
    // window that is already gone finds no record and does nothing.
    if (WindowRecord* record = FindRecord(FromData(data))) {
        ApplyShapes(record);
    }
}

} // namespace

// Answers the overlay's get-child-position signal. Returning FALSE leaves children without a
// stored rectangle to the overlay's own placement. Sizes are kept at least 1, so a rectangle
// {10,10,10,40} gets a 1×30 allocation rather than an empty one.
gboolean OnChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
    auto* rect = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), "kelvo-rect"));
    if (rect == nullptr) {
        return FALSE;
    }
    allocation->x = rect->left;
    allocation->y = rect->top;
    allocation->width = std::max(1, Width(*rect));
    allocation->height = std::max(1, Height(*rect));
    return TRUE;
}

// Stores a copy of rect on the child; GObject deletes it with the child. Adding the child to the
// overlay and connecting its visibility signal happen only when it is not already in this window's
// overlay, so placing it again only updates the rectangle.
bool PlaceChild(HWND hwnd, GtkWidget* child, const RECT& rect) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || child == nullptr) {
        return false;
    }
    auto* stored = static_cast<RECT*>(g_object_get_data(G_OBJECT(child), "kelvo-rect"));
    if (stored == nullptr) {
        stored = new RECT(rect);
        g_object_set_data_full(G_OBJECT(child), "kelvo-rect", stored,
                               [](gpointer p) { delete static_cast<RECT*>(p); });
    } else {
        *stored = rect;
    }
    if (gtk_widget_get_parent(child) != record->Overlay) {
        gtk_overlay_add_overlay(GTK_OVERLAY(record->Overlay), child);
        g_signal_connect(child, "notify::visible", G_CALLBACK(OnChildVisibility), Data(hwnd));
    }
    // This makes the overlay lay the child out again, which asks OnChildPosition for the new
    // rectangle.
    gtk_widget_queue_resize(child);
    ApplyShapes(record);
    return true;
}

// Refuses children that are not in this window's overlay. The visibility handler is disconnected
// by the same function and handle it was connected with. The stored rectangle stays on the child,
// so placing it again reuses the same allocation.
bool RemoveChild(HWND hwnd, GtkWidget* child) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || child == nullptr || gtk_widget_get_parent(child) != record->Overlay) {
        return false;
    }
    g_signal_handlers_disconnect_by_func(child, reinterpret_cast<gpointer>(OnChildVisibility),
                                         Data(hwnd));
    gtk_container_remove(GTK_CONTAINER(record->Overlay), child);
    ApplyShapes(record);
    return true;
}

} // namespace plat::gtkbackend
