// For other parts of the GTK backend only: the toolkit objects behind a
// window handle, so that a child widget (a browser view) can live inside a
// launcher window. UI thread only.
#pragma once

#include "platform/Types.h"

#include <gtk/gtk.h>

namespace plat::gtkbackend {

// The top-level GtkWindow of a live window, or null.
GtkWindow* GetGtkWindow(HWND hwnd);
// The live window whose GtkWindow (or a widget inside it) this is, or null.
HWND FindWindowOfWidget(GtkWidget* widget);

// Puts child into the window at rect (client coordinates), or moves it
// there when it is already inside. Children are drawn over the window's
// painted buffer, get their own input even in see-through windows, and
// never change the window's size, even when they reach beyond it.
bool PlaceChild(HWND hwnd, GtkWidget* child, const RECT& rect);
// Takes the child out (the window's reference is dropped).
bool RemoveChild(HWND hwnd, GtkWidget* child);

} // namespace plat::gtkbackend
