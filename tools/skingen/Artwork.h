// Drawing of every skin picture. Each function returns a new cairo ARGB32
// surface of the picture's exact size; the caller writes and destroys it.
#pragma once

#include <cairo.h>
#include <string>

namespace skingen {

// The login backdrop with soft, transparent edges.
cairo_surface_t* DrawBackdrop();

// Face of a login-window button whose rectangle on the backdrop starts at
// (x, y); the backdrop's pixels there become the face's surroundings so the
// face sits seamlessly on the art. backdrop may be null (a plain panel).
enum class Face { Normal, Hover };
cairo_surface_t* DrawPlateButton(cairo_surface_t* backdrop, int x, int y, int w, int h,
                                 const std::string& caption, Face face);
cairo_surface_t* DrawRoundButton(cairo_surface_t* backdrop, int x, int y, int w, int h, bool red,
                                 Face face, bool withAlpha);

// Title-bar pieces of the game window, all drawn on its own gradient.
enum class Glyph { HideToTray, Close, Restore, Minimise, Maximise };
cairo_surface_t* DrawTitleGlyphButton(int w, int h, Glyph glyph, Face face, bool withAlpha);
cairo_surface_t* DrawTitleTextButton(int w, int h, int yOnTitle, const std::string& caption,
                                     Face face);
cairo_surface_t* DrawTitleBar(int w, int h);
cairo_surface_t* DrawGameIcon(int w, int h, int yOnTitle);
cairo_surface_t* DrawFrameLine(int w, int h);

cairo_surface_t* DrawSolid(int w, int h, double r, double g, double b);
cairo_surface_t* DrawFrameTile(int w, int h);
cairo_surface_t* DrawAppIcon(int size);

} // namespace skingen
