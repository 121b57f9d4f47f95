/*
 * Draws the launcher skin's artwork with cairo and Pango into ARGB32 image surfaces that the
 * caller owns and destroys. DrawBackdrop composes the 1164×704 canvas in a fixed order: scene, two
 * figures, edge fades, panel, logo, embers and slogan, and then clears nearly transparent pixels.
 * The button and title-bar functions draw one small face, normal or hover, and can first copy the
 * backdrop or the title gradient under themselves so the face matches what surrounds it on screen.
 * Shared helpers turn 0xRRGGBB values into cairo colours, build outlines, lay out centred text and
 * gather figure silhouettes in A8 Mask surfaces. Random detail comes from fixed-seed Lcg
 * instances, so it repeats exactly from run to run.
 */
#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <pango/pangocairo.h>
#include <vector>

namespace skingen {
namespace {

constexpr double PI = 3.14159265358979323846;

// ---- small drawing vocabulary ---------------------------------------------

struct Stop {
    // Offset is the stop's position along the gradient, from 0 at its start to 1 at its end.
    double Offset;
    // Rgb is 0xRRGGBB; the top byte is ignored by the shifts and masks in AddStops.
    std::uint32_t Rgb;
    double Alpha = 1.0;
};

// Splits each colour into channels scaled to 0..1. For example, 0xffb040 gives 1.0, 0.69 and 0.25.
void AddStops(cairo_pattern_t* p, std::initializer_list<Stop> stops) {
    for (const Stop& s : stops) {
        cairo_pattern_add_color_stop_rgba(p, s.Offset, ((s.Rgb >> 16) & 0xFF) / 255.0,
                                          ((s.Rgb >> 8) & 0xFF) / 255.0, (s.Rgb & 0xFF) / 255.0,
                                          s.Alpha);
    }
}

// Returns a new pattern that the caller owns. Most calls hand it straight to SetSource or
// PaintThrough, which release it.
cairo_pattern_t* Linear(double x0, double y0, double x1, double y1,
                        std::initializer_list<Stop> stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    AddStops(p, stops);
    return p;
}

// Both circles share one centre, so the gradient runs outward from radius r0 to r1. Inside r0 it
// has the first stop's colour, and beyond r1 the last stop's colour, because of cairo's default
// pad extend.
cairo_pattern_t* Radial(double cx, double cy, double r0, double r1,
                        std::initializer_list<Stop> stops) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1);
    AddStops(p, stops);
    return p;
}

// cairo_set_source keeps its own reference, so destroying the pattern here only drops the
// creator's reference. The pattern stays in use as the source until another source replaces it.
void SetSource(cairo_t* cr, cairo_pattern_t* p) {
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void SetHex(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0, alpha);
}

// The new surface starts fully transparent. Its pixels are premultiplied, which the direct pixel
// loops further down rely on.
cairo_surface_t* NewSurface(int w, int h) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// A closed outline straight through the points, in order.
struct Vertex {
    double X, Y;
};
// The first vertex starts the outline with a move, the rest are joined by lines, and the path is
// closed back to the first.
void Polygon(cairo_t* cr, std::initializer_list<Vertex> points) {
    bool first = true;
    for (const Vertex& v : points) {
        if (first) {
            cairo_move_to(cr, v.X, v.Y);
            first = false;
        } else {
            cairo_line_to(cr, v.X, v.Y);
        }
    }
    cairo_close_path(cr);
}

// An octagon-like plate: a rectangle with cut corners.
void ChamferRect(cairo_t* cr, double x, double y, double w, double h, double c) {
    // Starting a new sub-path keeps the plate from joining whatever point the path ended on. The
    // cut c is measured along each edge, so it must stay within half of w and h for the edges not
    // to cross.
    cairo_new_sub_path(cr);
    Polygon(cr, {{x + c, y},
                 {x + w - c, y},
                 {x + w, y + c},
                 {x + w, y + h - c},
                 {x + w - c, y + h},
                 {x + c, y + h},
                 {x, y + h - c},
                 {x, y + c}});
}

// Four quarter arcs run clockwise from the top right corner. The new sub-path keeps the first arc
// from drawing a line from the previous current point.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, PI / 2, PI);
    cairo_arc(cr, x + r, y + r, r, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

// Deterministic pseudo-random numbers for grain and embers.
struct Lcg {
    std::uint32_t State;
    // One linear congruential step, taken modulo 2^32 through unsigned wraparound. The top 24 bits
    // divided by 2^24 give a value in [0, 1). The same seed always gives the same sequence, so
    // inserting or removing a call shifts every value after it.
    double Next() {
        State = State * 1664525u + 1013904223u;
        return (State >> 8) / 16777216.0;
    }
};

// Text laid out by Pango with fixed font options, so every run renders the
// same outlines. The layout is centred on (cx, cy) by its ink box.
struct TextStyle {
    // The family is resolved from the fonts installed on the machine, and the rendered outlines
    // depend on what is found.
    const char* Family;
    PangoWeight Weight;
    // An absolute size in device pixels, not points.
    double Pixels;
    double LetterSpacing = 0; // in pixels
    bool Hinted = false;      // for tiny captions, crisp glyphs beat exact outlines
};

// Hinting is off unless Hinted is set, hint metrics are off, and antialiasing is grey, so glyph
// positions do not snap to pixels and text keeps its exact geometry. The caller unrefs the
// returned layout.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& text, const TextStyle& style) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, style.Hinted ? CAIRO_HINT_STYLE_SLIGHT
                                                            : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // Required after the context's font options change, so the layout measures again with the new
    // options.
    pango_layout_context_changed(layout);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.Family);
    pango_font_description_set_weight(font, style.Weight);
    // Pango sizes are in Pango units of 1/PANGO_SCALE pixel, so 44 pixels becomes 44 × 1024.
    pango_font_description_set_absolute_size(font, style.Pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (style.LetterSpacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(style.LetterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        // The layout keeps its own reference to the attribute list, so this unref does not free
        // it.
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Moves to the point that centres the layout's ink on (cx, cy).
void PlaceLayout(cairo_t* cr, PangoLayout* layout, double cx, double cy) {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    // The ink box covers only the glyphs' painted pixels, not the line box, so centring on it
    // places the visible letters exactly. For example, an ink box at x 0 that is 20 pixels wide,
    // with cx at 100, gives x = 90.
    const double x = cx - (ink.x + ink.width / 2.0) / PANGO_SCALE;
    const double y = cy - (ink.y + ink.height / 2.0) / PANGO_SCALE;
    // pango_cairo draws a layout with its top-left corner at the current point, which is why
    // moving there places it.
    cairo_move_to(cr, x, y);
}

// Adds the text's outlines to the current path without painting, for GoldText to stroke and fill.
// ShowText below paints the glyphs directly with the current source.
void TextPath(cairo_t* cr, const std::string& text, const TextStyle& style, double cx, double cy) {
    PangoLayout* layout = MakeLayout(cr, text, style);
    PlaceLayout(cr, layout, cx, cy);
    pango_cairo_layout_path(cr, layout);
    g_object_unref(layout);
}

void ShowText(cairo_t* cr, const std::string& text, const TextStyle& style, double cx, double cy) {
    PangoLayout* layout = MakeLayout(cr, text, style);
    PlaceLayout(cr, layout, cx, cy);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Gold lettering: a soft dark halo, a dark outline, a gold body and a light
// upper edge. bright lifts every tone for hover faces.
void GoldText(cairo_t* cr, const std::string& text, const TextStyle& style, double cx, double cy,
              double top, double bottom, bool bright, double outline = 2.0) {
    // save and restore keep the line width and join from leaking to later drawing.
    cairo_save(cr);
    // The halo is the outline path shifted 1.2 px down and stroked 2.2 times as wide at 55 %
    // black, which reads as a soft drop shadow.
    TextPath(cr, text, style, cx, cy + 1.2);
    SetHex(cr, 0x000000, 0.55);
    cairo_set_line_width(cr, outline * 2.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    TextPath(cr, text, style, cx, cy);
    cairo_set_line_width(cr, outline);
    SetHex(cr, 0x1a0c04, 0.95);
    // stroke_preserve keeps the path, so the gold fill that follows uses the same letter outlines
    // and covers the inner half of the dark stroke.
    cairo_stroke_preserve(cr);
    if (bright) {
        // The gradient spans top to bottom in canvas coordinates, so callers pass the text's own
        // vertical extent. That places the sharp 0.45–0.55 step across the middle of the letters.
        SetSource(cr, Linear(0, top, 0, bottom,
                             {{0, 0xfffbe6}, {0.45, 0xffe08a}, {0.55, 0xf5c150}, {1, 0xd9962e}}));
    } else {
        SetSource(cr, Linear(0, top, 0, bottom,
                             {{0, 0xfbeab5}, {0.45, 0xe6bf68}, {0.55, 0xc9953c}, {1, 0x9a6524}}));
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

// Brushed-metal gold for frames; vertical unless told otherwise.
cairo_pattern_t* GoldMetal(double x0, double y0, double x1, double y1, double lift = 0) {
    // lift shifts every channel of every stop by lift × 255 and clamps the result. For example,
    // with lift 0.1, channel 0xf6 (246) becomes 271.5, truncates to 271 and is clamped to 255; a
    // negative lift darkens instead. The six stops alternate light and dark to give the banded
    // metal look.
    const auto l = [&](std::uint32_t c) {
        const auto ch = [&](int s) {
            const int v = static_cast<int>(((c >> s) & 0xFF) + lift * 255);
            return static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << s;
        };
        return ch(16) | ch(8) | ch(0);
    };
    return Linear(x0, y0, x1, y1,
                  {{0, l(0xf6dc96)},
                   {0.18, l(0xc99a45)},
                   {0.42, l(0x7d5420)},
                   {0.6, l(0xb8883c)},
                   {0.82, l(0xe9c878)},
                   {1, l(0x8a5e26)}});
}

// Fills one 1×1 rectangle per pixel, so the cost grows with w × h. Values below 0.5 darken with
// alpha (0.5 − v) × strength, and the rest lighten with a warm tone at 60 % of that. With strength
// 0.12, the darkest speck has alpha 0.06.
void Grain(cairo_t* cr, int w, int h, std::uint32_t seed, double strength) {
    Lcg rng{seed};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double v = rng.Next();
            if (v < 0.5) {
                SetHex(cr, 0x000000, (0.5 - v) * strength);
            } else {
                SetHex(cr, 0xffe0b0, (v - 0.5) * strength * 0.6);
            }
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
    }
}

// Copies a rectangle of the backdrop under a face, or a plain panel tone
// where there is no backdrop.
void PaintSurroundings(cairo_t* cr, cairo_surface_t* backdrop, int x, int y, int w, int h) {
    // The plain panel tone goes down first, so any part outside the backdrop, or under its
    // transparent pixels, reads as 0x1b120b.
    SetHex(cr, 0x1b120b);
    cairo_paint(cr);
    if (backdrop != nullptr) {
        // The offset (−x, −y) puts the backdrop's point (x, y) at the surface's origin, so the
        // face shows exactly the part of the backdrop it covers.
        cairo_set_source_surface(cr, backdrop, -x, -y);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
    }
}

// The game window's title-bar gradient; yOnTitle is the row of the title
// bar that the surface's first row shows.
void PaintTitleGradient(cairo_t* cr, int w, int h, int yOnTitle) {
    // The gradient spans title rows 0 to 27 and is shifted up by yOnTitle, so a surface that
    // starts on row 5 continues the bar's shading from that row on.
    const double top = -yOnTitle;
    SetSource(cr, Linear(0, top, 0, top + 27, {{0, 0x4e3522}, {0.5, 0x342215}, {1, 0x1c110a}}));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    const auto line = [&](int row, std::uint32_t rgb, double alpha) {
        // A line is drawn only if its title row falls inside the surface. With yOnTitle 5 and h
        // 20, row 25 lands on y 20 and row 1 on y −4, so neither is drawn.
        const double y = row - yOnTitle;
        if (y >= 0 && y < h) {
            SetHex(cr, rgb, alpha);
            cairo_rectangle(cr, 0, y, w, 1);
            cairo_fill(cr);
        }
    };
    line(0, 0x8a6a42, 0.9);
    line(1, 0x5e412a, 0.6);
    line(25, 0x6b4a24, 0.7);
    line(26, 0x0c0704, 1.0);
}

// ---- backdrop pieces ------------------------------------------------------

// Soft glow: the shape stroked in widening, fading rings.
void Glow(cairo_t* cr, void (*shape)(cairo_t*), std::uint32_t rgb, double alpha, double radius) {
    // Eight strokes run from widest (2 × radius) down to radius / 4, each at alpha / 8. The
    // narrower rings overlap the wider ones, so opacity builds up toward the outline. Each stroke
    // uses up the path, which is why shape is called again on every pass.
    for (int i = 8; i >= 1; --i) {
        shape(cr);
        cairo_set_line_width(cr, radius * i / 4.0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        SetHex(cr, rgb, alpha / 8.0);
        cairo_stroke(cr);
    }
}

// ---- figures and scene ---------------------------------------------------

constexpr int CANVAS_W = 1164, CANVAS_H = 704;

// A figure's silhouette as a coverage mask, built piece by piece so that
// strokes and overlapping fills simply add up.
struct Mask {
    // Surface is declared before Cr and so is initialised first, which Cr needs. A8 keeps only
    // coverage, so the opaque source set in the constructor writes full alpha wherever a shape is
    // filled or stroked. Copying is deleted because the destructor frees both objects.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, CANVAS_W, CANVAS_H);
    cairo_t* Cr = cairo_create(Surface);
    Mask() {
        cairo_set_source_rgba(Cr, 0, 0, 0, 1);
        cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    }
    ~Mask() {
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    // Fill and Stroke consume the current path, so each piece starts a fresh one.
    void Fill() { cairo_fill(Cr); }
    void Stroke(double width) {
        cairo_set_line_width(Cr, width);
        cairo_stroke(Cr);
    }
    // The flush makes the pending drawing visible before the surface is read as a mask.
    cairo_surface_t* Done() {
        cairo_surface_flush(Surface);
        return Surface;
    }
};

// Takes ownership of source and releases it once it has been set. dx and dy offset the mask, not
// the source.
void PaintThrough(cairo_t* cr, Mask& mask, cairo_pattern_t* source, double dx = 0, double dy = 0) {
    cairo_set_source(cr, source);
    cairo_pattern_destroy(source);
    cairo_mask_surface(cr, mask.Done(), dx, dy);
}

// Light catching the edges that face the glow: the mask minus itself moved
// away from the light.
void MaskRim(cairo_t* cr, Mask& mask, double dx, double dy, std::uint32_t rgb, double alpha) {
    // The rim colour goes through the mask inside a group. DEST_OUT then erases wherever the mask,
    // shifted by (dx, dy), still covers, leaving a band about |dx| and |dy| pixels wide on the
    // edges facing away from the shift. The knight's (−3, 2) leaves its right and top edges lit.
    // push_group saves the state and pop_group restores it, so the operator change ends with the
    // group.
    cairo_push_group(cr);
    SetHex(cr, rgb, alpha);
    cairo_mask_surface(cr, mask.Done(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    SetHex(cr, 0x000000, 1.0);
    cairo_mask_surface(cr, mask.Done(), dx, dy);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// A blurred copy of the mask painted in one colour: shrink, then enlarge
// with bilinear filtering.
void MaskGlow(cairo_t* cr, Mask& mask, std::uint32_t rgb, double alpha, int factor) {
    // The mask is shrunk by factor into a small A8 surface with a one-cell margin on every side
    // (the +2, and the offset of factor before scaling). It is then enlarged with bilinear
    // filtering, which smears its edges over about factor pixels. With factor 6, the small surface
    // is 196 × 119.
    const int w = CANVAS_W / factor + 2, h = CANVAS_H / factor + 2;
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* sc = cairo_create(small);
    cairo_scale(sc, 1.0 / factor, 1.0 / factor);
    cairo_set_source_surface(sc, mask.Done(), factor, factor);
    // The GOOD filter averages the pixels it shrinks, so thin strokes still add some coverage to
    // the small copy.
    cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_GOOD);
    cairo_paint(sc);
    cairo_destroy(sc);
    cairo_save(cr);
    SetHex(cr, rgb, alpha);
    cairo_scale(cr, factor, factor);
    cairo_pattern_t* blurred = cairo_pattern_create_for_surface(small);
    cairo_pattern_set_filter(blurred, CAIRO_FILTER_BILINEAR);
    cairo_matrix_t m;
    // This pattern matrix maps the cell at (1, 1) in the small surface to the origin, undoing the
    // margin added when shrinking.
    cairo_matrix_init_translate(&m, 1, 1);
    cairo_pattern_set_matrix(blurred, &m);
    cairo_mask(cr, blurred);
    cairo_pattern_destroy(blurred);
    cairo_restore(cr);
    cairo_surface_destroy(small);
}

// Details painted only where the figure is.
template <typename Draw>
void InsideMask(cairo_t* cr, Mask& mask, Draw draw) {
    // Whatever draw paints goes into a group, and only the part under the mask's coverage reaches
    // the target. The lambda may change any state, since the group's save and restore undo it.
    cairo_push_group(cr);
    draw();
    cairo_pop_group_to_source(cr);
    cairo_mask_surface(cr, mask.Done(), 0, 0);
}

// Dusk over distant mountains, with soft edges all round: what the figures
// and the panel stand in front of.
void DrawScene(cairo_t* cr) {
    // The whole scene is built in a group and kept as the source, then painted through a blurred
    // window mask so it fades out softly at its edges.
    cairo_push_group(cr);
    SetSource(cr, Linear(0, 40, 0, 704,
                         {{0, 0x140a0a},
                          {0.3, 0x3a1a14},
                          {0.62, 0xb05a24},
                          {0.7, 0x6a3418},
                          {0.78, 0x2a140c},
                          {1, 0x0c0604}}));
    cairo_paint(cr);
    SetSource(cr, Radial(685, 470, 10, 520,
                         {{0, 0xffc070, 0.75}, {0.3, 0xe07a30, 0.35}, {1, 0x000000, 0}}));
    cairo_paint(cr);
    // rays
    Lcg rng{4711u};
    for (int i = 0; i < 14; ++i) {
        // Angles from 1.05π to 1.95π point upward in cairo's downward y axis, so the 14 rays fan
        // across the sky from left to right. Each is jittered by at most ±0.04 rad and given a
        // random half-width.
        const double a = PI + PI * (0.05 + 0.9 * i / 13.0) + (rng.Next() - 0.5) * 0.08;
        const double spread = 0.025 + rng.Next() * 0.03;
        cairo_move_to(cr, 685, 470);
        // Each ray is a thin triangle 900 px long, which reaches past the canvas edges from the
        // light at (685, 470).
        cairo_line_to(cr, 685 + std::cos(a - spread) * 900, 470 + std::sin(a - spread) * 900);
        cairo_line_to(cr, 685 + std::cos(a + spread) * 900, 470 + std::sin(a + spread) * 900);
        cairo_close_path(cr);
        SetSource(cr, Radial(685, 470, 20, 700, {{0, 0xffd090, 0.16}, {1, 0xffd090, 0}}));
        cairo_fill(cr);
    }
    // two ranges of mountains, the far one hazier
    const auto range = [&](double base, double height, std::uint32_t seed, std::uint32_t rgb,
                           double alpha) {
        // A random walk every 24 px, with each step at most ±height / 2, clamped between base −
        // height and base + 0.4 × height, and filled down to the bottom. The fixed seed keeps each
        // ridge line the same on every run.
        Lcg r{seed};
        cairo_move_to(cr, 0, 704);
        double y = base;
        for (int x = 0; x <= CANVAS_W; x += 24) {
            y = std::clamp(y + (r.Next() - 0.5) * height, base - height, base + height * 0.4);
            cairo_line_to(cr, x, y);
        }
        cairo_line_to(cr, CANVAS_W, 704);
        cairo_close_path(cr);
        SetHex(cr, rgb, alpha);
        cairo_fill(cr);
    };
    // The far, hazier range is drawn first, so the nearer one covers it.
    range(430, 60, 17u, 0x5a2a18, 0.7);
    range(480, 40, 99u, 0x2a140c, 0.95);
    // a watchtower on the far ridge at the left
    cairo_rectangle(cr, 300, 380, 16, 70);
    cairo_rectangle(cr, 296, 372, 24, 10);
    cairo_move_to(cr, 296, 372);
    cairo_line_to(cr, 308, 350);
    cairo_line_to(cr, 320, 372);
    SetHex(cr, 0x3a1c10, 0.9);
    cairo_fill(cr);
    // The scene is now only the source; it reaches the target through the feathered mask below.
    cairo_pop_group_to_source(cr);

    // a rounded window onto the scene, its edges blurred away
    Mask window;
    // The rounded window is inset from the canvas, and the two circles push it up past its top
    // edge behind the figures.
    cairo_t* c = window.Cr;
    RoundRect(c, 34, 70, CANVAS_W - 68, CANVAS_H - 70, 150);
    window.Fill();
    cairo_arc(c, 300, 130, 120, 0, 2 * PI); // clouds of dust rising behind the figures
    window.Fill();
    cairo_arc(c, 1060, 150, 110, 0, 2 * PI);
    window.Fill();
    cairo_push_group(cr);
    // Painting black through the blurred window inside a group yields a pattern whose alpha is the
    // feathered coverage. Using that pattern as the mask gives the scene soft edges.
    MaskGlow(cr, window, 0x000000, 1.0, 24);
    cairo_pattern_t* feather = cairo_pop_group(cr);
    cairo_mask(cr, feather);
    cairo_pattern_destroy(feather);
}

// Left figure: an armoured knight in a crimson cape, both hands resting on
// the pommel of a great sword planted before him.
void DrawKnight(cairo_t* cr) {
    // The cape, including the plume, and the armour get separate masks, so each one has its own
    // glow, fill, folds or seams, and rim. The order is glows, then the cape, then the armour,
    // then the visor and sword painted straight on top, so the later layers cover the earlier
    // ones.
    Mask cape;
    cairo_t* c = cape.Cr;
    cairo_move_to(c, 160, 250);
    cairo_curve_to(c, 118, 300, 78, 420, 58, 520);
    cairo_curve_to(c, 46, 590, 34, 650, 14, 704);
    cairo_line_to(c, 328, 704);
    cairo_curve_to(c, 318, 640, 300, 560, 288, 480);
    cairo_curve_to(c, 276, 400, 268, 300, 256, 250);
    cairo_close_path(c);
    cape.Fill();
    // plume strands from the helm sweeping back
    for (int i = 0; i < 4; ++i) {
        // Four plume strands, each shifted by i, so they fan out behind the helm.
        cairo_move_to(c, 206 + i * 2, 166);
        cairo_curve_to(c, 198 - i * 2, 138 - i * 3, 168 - i * 6, 128 - i * 2, 132 + i * 4,
                       146 + i * 10);
        cairo_curve_to(c, 162 - i * 4, 142 + i * 2, 190, 152 + i * 2, 214, 172);
        cairo_close_path(c);
        cape.Fill();
    }

    Mask armour;
    c = armour.Cr;
    // helm
    cairo_move_to(c, 186, 194);
    cairo_curve_to(c, 186, 160, 232, 160, 232, 194);
    cairo_line_to(c, 232, 222);
    cairo_curve_to(c, 226, 232, 192, 232, 186, 222);
    cairo_close_path(c);
    armour.Fill();
    cairo_rectangle(c, 194, 222, 30, 30); // gorget
    armour.Fill();
    // breastplate and faulds
    cairo_move_to(c, 174, 256);
    cairo_curve_to(c, 168, 320, 178, 360, 186, 392);
    cairo_line_to(c, 232, 392);
    cairo_curve_to(c, 242, 360, 250, 320, 244, 256);
    cairo_close_path(c);
    armour.Fill();
    cairo_move_to(c, 176, 384);
    cairo_line_to(c, 242, 384);
    cairo_line_to(c, 258, 462);
    cairo_curve_to(c, 236, 474, 182, 474, 160, 462);
    cairo_close_path(c);
    armour.Fill();
    // legs
    Polygon(c, {{178, 455}, {204, 455}, {198, 600}, {194, 704}, {150, 704}, {162, 600}});
    armour.Fill();
    Polygon(c, {{214, 455}, {240, 455}, {256, 600}, {268, 704}, {224, 704}, {220, 600}});
    armour.Fill();
    // arms meeting at the pommel, pauldrons over them
    cairo_move_to(c, 160, 272);
    cairo_line_to(c, 164, 320);
    cairo_line_to(c, 202, 328);
    // The Mask's round joins and caps turn these two-segment strokes into arms.
    armour.Stroke(21);
    cairo_move_to(c, 258, 272);
    cairo_line_to(c, 254, 320);
    cairo_line_to(c, 216, 328);
    armour.Stroke(21);
    // The unit circle is drawn under a scale, then restored before filling. The path keeps its
    // elliptical shape, and the fill's state is unaffected.
    for (const double cx : {170.0, 248.0}) {
        cairo_save(c);
        cairo_translate(c, cx, 262);
        cairo_scale(c, 31, 22);
        cairo_arc(c, 0, 0, 1, 0, 2 * PI);
        cairo_restore(c);
        armour.Fill();
    }
    cairo_arc(c, 209, 324, 12, 0, 2 * PI); // gauntlets
    armour.Fill();

    // glow behind, then the cape, then the armour
    MaskGlow(cr, cape, 0xffa040, 0.5, 6);
    // Both glows come before the figure fills, so only the part outside the silhouettes stays
    // visible.
    MaskGlow(cr, armour, 0xffa040, 0.4, 6);
    PaintThrough(cr, cape, Linear(0, 130, 0, 704, {{0, 0x6e1a12}, {0.5, 0x44100c}, {1, 0x1e0606}}));
    InsideMask(cr, cape, [&] {
        SetHex(cr, 0x000000, 0.35);
        cairo_set_line_width(cr, 5);
        const double folds[][4] = {{150, 300, 80, 690}, {180, 420, 130, 700}, {262, 420, 300, 700}};
        for (const auto& f : folds) {
            cairo_move_to(cr, f[0], f[1]);
            // Each fold curves from its start to its end point; its control points are taken from
            // the two ends and their midpoint height.
            cairo_curve_to(cr, f[0] - 10, (f[1] + f[3]) / 2, f[2] + 10, f[3] - 80, f[2], f[3]);
            cairo_stroke(cr);
        }
    });
    MaskRim(cr, cape, -3, 2, 0xff9a50, 0.8);
    PaintThrough(cr, armour,
                 Linear(150, 0, 270, 0, {{0, 0x1a1614}, {0.55, 0x3a322c}, {1, 0x5a4a3c}}));
    InsideMask(cr, armour, [&] {
        // plate seams and a warm sheen
        SetHex(cr, 0x000000, 0.5);
        cairo_set_line_width(cr, 1.6);
        for (const double y : {300.0, 336.0, 372.0, 410.0, 436.0}) {
            cairo_move_to(cr, 150, y);
            cairo_curve_to(cr, 190, y + 10, 230, y + 10, 270, y);
            cairo_stroke(cr);
        }
        cairo_move_to(cr, 209, 256);
        cairo_line_to(cr, 209, 392);
        cairo_stroke(cr);
        SetSource(cr, Radial(250, 300, 5, 140, {{0, 0xffb060, 0.35}, {1, 0xffb060, 0}}));
        cairo_paint(cr);
        SetHex(cr, 0xe8b868, 0.7);
        cairo_set_line_width(cr, 1.4);
        for (const double cx : {170.0, 248.0}) {
            cairo_save(cr);
            cairo_translate(cr, cx, 262);
            cairo_scale(cr, 29, 20);
            cairo_arc(cr, 0, 0, 1, PI * 1.05, PI * 1.95);
            cairo_restore(cr);
            cairo_stroke(cr);
        }
    });
    MaskRim(cr, armour, -3, 2, 0xffd290, 0.9);
    // visor slit burning
    SetHex(cr, 0xffb040, 0.45);
    // The visor glow is painted after the armour's rim, so it sits on top of all the armour
    // layers.
    cairo_rectangle(cr, 190, 193, 38, 6);
    cairo_fill(cr);
    SetHex(cr, 0xffe8a0, 1.0);
    cairo_rectangle(cr, 192, 195, 34, 2);
    cairo_fill(cr);

    // the sword before him: blade, guard, pommel
    Polygon(cr, {{202, 342}, {216, 342}, {214, 680}, {209, 700}, {204, 680}});
    // The sword is painted directly over the armour, not through a mask, so it lies in front of
    // the figure.
    SetSource(cr, Linear(202, 0, 216, 0,
                         {{0, 0x5a5048}, {0.48, 0xf0e6da}, {0.52, 0xa89888}, {1, 0x3a322a}}));
    cairo_fill(cr);
    cairo_move_to(cr, 172, 334);
    cairo_curve_to(cr, 190, 342, 228, 342, 246, 334);
    cairo_line_to(cr, 248, 344);
    cairo_curve_to(cr, 228, 350, 190, 350, 170, 344);
    cairo_close_path(cr);
    SetSource(cr, GoldMetal(0, 334, 0, 350, 0.05));
    cairo_fill(cr);
    cairo_arc(cr, 209, 300, 7, 0, 2 * PI);
    SetSource(cr, GoldMetal(0, 293, 0, 307, 0.05));
    cairo_fill(cr);
    SetHex(cr, 0xff4028);
    cairo_arc(cr, 209, 300, 3, 0, 2 * PI);
    cairo_fill(cr);
    // gauntleted hands over the grip
    cairo_arc(cr, 209, 324, 11, 0, 2 * PI);
    // The hand is filled again here, on top of the sword's grip, covering the same disc that the
    // armour mask already held.
    SetSource(cr, Linear(198, 314, 220, 334, {{0, 0x2a2420}, {0.6, 0x4e4238}, {1, 0x6a5644}}));
    cairo_fill(cr);
    SetHex(cr, 0x000000, 0.5);
    cairo_set_line_width(cr, 1.2);
    // The three knuckle lines are collected in one path and stroked once.
    for (const double y : {319.0, 324.0, 329.0}) {
        cairo_move_to(cr, 200, y);
        cairo_line_to(cr, 218, y);
    }
    cairo_stroke(cr);
    SetHex(cr, 0xffc878, 0.6);
    cairo_arc(cr, 209, 324, 11, -PI * 0.4, PI * 0.3);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// Right figure: a hooded sorceress at the panel's edge, her staff's orb
// burning with a cold light.
void DrawSorceress(cairo_t* cr) {
    // One mask holds the robe, hood and sleeve. The staff is drawn after the glow but before the
    // robe, so the robe hides the part behind her. The hand, eyes, clasp and orb are painted last,
    // over everything else.
    Mask robe;
    cairo_t* c = robe.Cr;
    cairo_move_to(c, 1064, 292);
    cairo_curve_to(c, 1040, 420, 1030, 560, 1012, 704);
    cairo_line_to(c, 1164, 704);
    cairo_line_to(c, 1164, 330);
    cairo_curve_to(c, 1160, 310, 1152, 298, 1144, 290);
    cairo_close_path(c);
    robe.Fill();
    // hood with its point falling back
    cairo_move_to(c, 1066, 296);
    cairo_curve_to(c, 1060, 244, 1074, 200, 1098, 176);
    cairo_curve_to(c, 1112, 162, 1128, 150, 1150, 146);
    cairo_curve_to(c, 1140, 166, 1148, 200, 1150, 230);
    cairo_curve_to(c, 1152, 260, 1150, 280, 1146, 296);
    cairo_close_path(c);
    robe.Fill();
    // sleeve reaching for the staff
    cairo_move_to(c, 1060, 296);
    cairo_curve_to(c, 1078, 318, 1076, 340, 1062, 384);
    cairo_line_to(c, 1030, 372);
    cairo_curve_to(c, 1040, 340, 1046, 314, 1060, 296);
    cairo_close_path(c);
    robe.Fill();

    // A cold glow that contrasts with the knight's warm one.
    MaskGlow(cr, robe, 0x50d8d0, 0.45, 6);
    // the staff behind her hand
    cairo_move_to(cr, 1036, 128);
    cairo_curve_to(cr, 1026, 116, 1028, 96, 1040, 86);
    cairo_curve_to(cr, 1036, 100, 1040, 112, 1046, 124);
    cairo_line_to(cr, 1050, 704);
    cairo_line_to(cr, 1041, 704);
    cairo_close_path(cr);
    SetSource(cr, Linear(1034, 0, 1050, 0, {{0, 0x2a180c}, {0.5, 0x8a5e34}, {1, 0x24140a}}));
    cairo_fill(cr);
    PaintThrough(cr, robe, Linear(0, 140, 0, 704, {{0, 0x20243a}, {0.5, 0x161a2a}, {1, 0x0a0a12}}));
    InsideMask(cr, robe, [&] {
        SetHex(cr, 0x000000, 0.45);
        cairo_set_line_width(cr, 3);
        for (int i = 0; i < 5; ++i) {
            cairo_move_to(cr, 1080 + i * 16, 320);
            cairo_curve_to(cr, 1074 + i * 16, 440, 1064 + i * 22, 580, 1050 + i * 28, 704);
            cairo_stroke(cr);
        }
        // face hidden in the hood
        cairo_save(cr);
        cairo_translate(cr, 1094, 232);
        cairo_scale(cr, 15, 24);
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        SetSource(cr, Radial(1094, 236, 2, 26, {{0, 0x020204}, {0.7, 0x06060a}, {1, 0x14182a}}));
        cairo_fill(cr);
        // gold trim down the hood and the robe's front
        SetHex(cr, 0xd8a850, 0.85);
        cairo_set_line_width(cr, 2.2);
        cairo_move_to(cr, 1080, 290);
        cairo_curve_to(cr, 1072, 250, 1082, 214, 1100, 200);
        cairo_stroke(cr);
        cairo_move_to(cr, 1098, 300);
        cairo_curve_to(cr, 1094, 420, 1090, 560, 1084, 704);
        cairo_stroke(cr);
    });
    // Shifting the mask right and down lights her left and top edges, the ones that face the
    // scene's light.
    MaskRim(cr, robe, 3, 2, 0x8ff0e8, 0.85);
    // eyes and the cloak's clasp
    SetHex(cr, 0xb0fff6, 0.95);
    cairo_arc(cr, 1088, 234, 1.7, 0, 2 * PI);
    cairo_fill(cr);
    cairo_arc(cr, 1100, 233, 1.7, 0, 2 * PI);
    cairo_fill(cr);
    SetSource(cr, Radial(1098, 302, 0.5, 6, {{0, 0xc0fff8}, {0.5, 0x30a8a0}, {1, 0x0a3030}}));
    cairo_arc(cr, 1098, 302, 5, 0, 2 * PI);
    cairo_fill(cr);
    // The fill used up the circle's path, so it is added again for the gold ring's stroke.
    cairo_arc(cr, 1098, 302, 5, 0, 2 * PI);
    SetSource(cr, GoldMetal(0, 296, 0, 308));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // the hand on the staff
    SetHex(cr, 0x1a1c28);
    cairo_arc(cr, 1045, 368, 7, 0, 2 * PI);
    cairo_fill(cr);
    // the orb
    SetSource(
        cr,
        Radial(
            1038, 104, 2, 70,
            {{0, 0xe0fff8, 0.9}, {0.18, 0x70e8e0, 0.65}, {0.5, 0x209090, 0.22}, {1, 0x0a3030, 0}}));
    // A soft 70 px halo is painted first, then the bright 11 px core over it.
    cairo_arc(cr, 1038, 104, 70, 0, 2 * PI);
    cairo_fill(cr);
    SetSource(cr, Radial(1035, 100, 1, 12, {{0, 0xffffff}, {0.5, 0xb8fff6}, {1, 0x40c0b8}}));
    cairo_arc(cr, 1038, 104, 11, 0, 2 * PI);
    cairo_fill(cr);
}

// The panel geometry everything else refers to.
constexpr double PX = 346, PY = 100, PW = 680, PH = 510;

// The panel's outer outline. It serves as a Glow callback and as the first fill of the frame, so
// both use the same geometry.
void PanelOutline(cairo_t* cr) {
    ChamferRect(cr, PX, PY, PW, PH, 18);
}

// Alternating chamfered plates inset by 3, 5, 9 and 10 px (gold, dark, gold, dark) make a double
// gold frame around a dark interior. Many positions in this function, such as row 147 and the
// browser well at (396, 194), are absolute canvas numbers, not offsets from PX and PY.
void DrawPanel(cairo_t* cr) {
    // drop shadow and warm halo around the frame
    Glow(cr, PanelOutline, 0x000000, 0.55, 10);
    // The shadow goes first, then the warm halo, and both are painted before the frame, which
    // covers their inner half.
    Glow(cr, PanelOutline, 0xd09040, 0.22, 8);

    // frame
    PanelOutline(cr);
    // The frame's metal gradient runs over the panel's full height, from PY to PY + PH.
    SetSource(cr, GoldMetal(0, PY, 0, PY + PH));
    cairo_fill(cr);
    ChamferRect(cr, PX + 3, PY + 3, PW - 6, PH - 6, 16);
    SetHex(cr, 0x2a170a);
    cairo_fill(cr);
    ChamferRect(cr, PX + 5, PY + 5, PW - 10, PH - 10, 15);
    SetSource(cr, GoldMetal(0, PY + 5, 0, PY + PH - 5, -0.1));
    cairo_fill(cr);
    ChamferRect(cr, PX + 9, PY + 9, PW - 18, PH - 18, 13);
    SetHex(cr, 0x120a05);
    cairo_fill(cr);

    // interior: warm dark leather with a faint light from the top
    cairo_save(cr);
    // The clip keeps the interior's gradients and the diamond lines inside the frame; restore
    // removes the clip again.
    ChamferRect(cr, PX + 10, PY + 10, PW - 20, PH - 20, 12);
    cairo_clip(cr);
    SetSource(cr, Linear(0, PY, 0, PY + PH, {{0, 0x2c1d12}, {0.35, 0x22160d}, {1, 0x140c07}}));
    cairo_paint(cr);
    SetSource(cr, Radial(PX + PW / 2, PY + 40, 10, 420, {{0, 0x8a5a28, 0.35}, {1, 0x000000, 0}}));
    cairo_paint(cr);
    // engraved diamond pattern, barely there
    SetHex(cr, 0xd8a860, 0.045);
    cairo_set_line_width(cr, 1);
    // d runs from −PH to PW + PH in 24 px steps, so the 45° lines, each spanning PH both across
    // and down, cover the whole panel. All of them form one path that is stroked once.
    for (double d = -PH; d < PW + PH; d += 24) {
        cairo_move_to(cr, PX + d, PY);
        cairo_line_to(cr, PX + d + PH, PY + PH);
        cairo_move_to(cr, PX + d, PY + PH);
        cairo_line_to(cr, PX + d + PH, PY);
    }
    cairo_stroke(cr);
    cairo_restore(cr);

    // header rule under the logo and the button row band
    SetSource(
        cr,
        Linear(PX, 0, PX + PW, 0,
               {{0, 0xb08040, 0}, {0.2, 0xe0b868, 0.9}, {0.8, 0xe0b868, 0.9}, {1, 0xb08040, 0}}));
    // The rule fades out at both ends; its gradient's stops give zero alpha at the panel's edges.
    cairo_rectangle(cr, PX + 14, 147, PW - 28, 1.5);
    cairo_fill(cr);
    SetHex(cr, 0x0a0603, 0.55);
    cairo_rectangle(cr, PX + 12, 149, PW - 24, 46);
    cairo_fill(cr);

    // browser well: a recessed dark field with a bronze lip
    SetHex(cr, 0x8a6030);
    // A 1 px bronze lip around a dark field, with a radial fill inset a further pixel.
    cairo_rectangle(cr, 396, 194, 535, 391);
    cairo_fill(cr);
    SetHex(cr, 0x0b0704);
    cairo_rectangle(cr, 397, 195, 533, 389);
    cairo_fill(cr);
    SetSource(cr, Radial(663, 380, 20, 300, {{0, 0x2a1a10}, {1, 0x0e0906}}));
    cairo_rectangle(cr, 398, 196, 531, 387);
    cairo_fill(cr);

    // corner ornaments: gold studs with a ruby
    // (the top right corner is the close button's place)
    const double corners[][2] = {
        {PX + 22, PY + 22}, {PX + 22, PY + PH - 22}, {PX + PW - 22, PY + PH - 22}};
    // Each stud is a square rotated 45° into a diamond, drawn under save and restore so the ruby
    // that follows is placed in untransformed coordinates.
    for (const auto& c : corners) {
        cairo_save(cr);
        cairo_translate(cr, c[0], c[1]);
        cairo_rotate(cr, PI / 4);
        cairo_rectangle(cr, -9, -9, 18, 18);
        SetSource(cr, GoldMetal(0, -9, 0, 9, 0.05));
        cairo_fill(cr);
        cairo_rectangle(cr, -5, -5, 10, 10);
        SetHex(cr, 0x1a0b05);
        cairo_fill(cr);
        cairo_restore(cr);
        SetSource(cr, Radial(c[0] - 1, c[1] - 1, 0.5, 5,
                             {{0, 0xff9a80}, {0.5, 0xc02818}, {1, 0x500806}}));
        cairo_arc(cr, c[0], c[1], 4, 0, 2 * PI);
        cairo_fill(cr);
    }

    // left margin: a beaded gold rod
    SetSource(
        cr,
        Linear(0, 214, 0, 566,
               {{0, 0xc89448, 0}, {0.15, 0xc89448, 0.7}, {0.85, 0xc89448, 0.7}, {1, 0xc89448, 0}}));
    cairo_rectangle(cr, 375.5, 214, 1.2, 352);
    cairo_fill(cr);
    // Eight beads, at y = 250, 290 and so on up to 530, placed along the rod.
    for (int i = 0; i < 8; ++i) {
        const double y = 250 + i * 40;
        cairo_save(cr);
        cairo_translate(cr, 376, y);
        cairo_rotate(cr, PI / 4);
        cairo_rectangle(cr, -3.2, -3.2, 6.4, 6.4);
        cairo_restore(cr);
        SetSource(cr, GoldMetal(0, y - 4, 0, y + 4, 0.05));
        cairo_fill(cr);
    }

    // right margin: the realm's name in a gilded column
    const double colX = 942, colY = 206, colW = 64, colH = 372;
    // Three nested plates make the column: a gold rim, a dark line and a shaded body, inset 0, 2
    // and 3 px.
    ChamferRect(cr, colX, colY, colW, colH, 8);
    SetSource(cr, GoldMetal(colX, 0, colX + colW, 0, -0.05));
    cairo_fill(cr);
    ChamferRect(cr, colX + 2, colY + 2, colW - 4, colH - 4, 7);
    SetHex(cr, 0x140a05);
    cairo_fill(cr);
    ChamferRect(cr, colX + 3, colY + 3, colW - 6, colH - 6, 6.5);
    SetSource(cr, Linear(colX, 0, colX + colW, 0, {{0, 0x1e120a}, {0.5, 0x3a2414}, {1, 0x1e120a}}));
    cairo_fill(cr);
    const char* name[] = {"瓦", "恩", "霍", "尔", "德"};
    const TextStyle glyph{"Noto Serif CJK SC", PANGO_WEIGHT_HEAVY, 30};
    for (int i = 0; i < 5; ++i) {
        const double cy = colY + 40 + i * 44;
        // The glyphs sit 44 px apart, starting at y 246. Each glyph's gradient spans ±15 px around
        // its own centre.
        GoldText(cr, name[i], glyph, colX + colW / 2, cy, cy - 15, cy + 15, false, 1.8);
    }
    // a small sword below the name
    const double sx = colX + colW / 2;
    // A small sword below the name: blade, guard and grip, then a ruby pommel.
    Polygon(cr, {{sx - 3, 482}, {sx + 3, 482}, {sx + 2.5, 556}, {sx, 566}, {sx - 2.5, 556}});
    SetSource(cr, Linear(sx - 3, 0, sx + 3, 0, {{0, 0x6a6058}, {0.5, 0xf0e6da}, {1, 0x4a4038}}));
    cairo_fill(cr);
    cairo_rectangle(cr, sx - 13, 478, 26, 4);
    cairo_rectangle(cr, sx - 2, 462, 4, 16);
    SetSource(cr, GoldMetal(0, 460, 0, 482, 0.05));
    cairo_fill(cr);
    cairo_arc(cr, sx, 459, 4, 0, 2 * PI);
    SetSource(cr, Radial(sx - 1, 458, 0.5, 4, {{0, 0xff9a80}, {0.5, 0xc02818}, {1, 0x500806}}));
    cairo_fill(cr);
}

// The crest at the top centre: a winged banner carrying the game's name.
void BannerShape(cairo_t* cr) {
    // Starts a new path because Glow calls this shape again for every ring, and because DrawLogo
    // reuses it for the banner's fill.
    cairo_new_path(cr);
    Polygon(cr, {{470, 78}, {500, 52}, {870, 52}, {900, 78}, {870, 104}, {500, 104}});
}

// Like BannerShape, starts a new path so Glow can call it again for every ring.
void CrestShape(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 685, 0);
    cairo_curve_to(cr, 700, 12, 714, 18, 726, 20);
    cairo_line_to(cr, 722, 56);
    cairo_line_to(cr, 648, 56);
    cairo_line_to(cr, 644, 20);
    cairo_curve_to(cr, 656, 18, 670, 12, 685, 0);
    cairo_close_path(cr);
}

// Draws the logo in this order: the banner's glow, the wings, then the crest. The banner body
// comes last, so it covers the wings' roots. The name is lettered over the banner.
void DrawLogo(cairo_t* cr) {
    Glow(cr, BannerShape, 0xffb050, 0.45, 7);
    // wings: layered feathers fanning out of the banner's ends
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 5; ++i) {
            // side −1 is the left wing and +1 the right. Each further feather starts farther out,
            // reaches farther and lower, and gets a darker lift of −0.05 × i.
            const double baseX = 685 + side * (190 + i * 4);
            const double tipX = 685 + side * (240 + i * 16);
            const double tipY = 30 + i * 14;
            cairo_move_to(cr, baseX, 60 + i * 6);
            cairo_curve_to(cr, baseX + side * 20, 40 + i * 8, tipX - side * 10, tipY - 6, tipX,
                           tipY);
            cairo_curve_to(cr, tipX - side * 18, tipY + 12, baseX + side * 14, 86 + i * 4, baseX,
                           90 + i * 3);
            cairo_close_path(cr);
            SetSource(cr, GoldMetal(0, tipY - 6, 0, 100, -0.05 * i));
            cairo_fill_preserve(cr);
            SetHex(cr, 0x2a1406, 0.8);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    }
    // crest above the banner
    Glow(cr, CrestShape, 0xffb050, 0.35, 5);
    // The gold crest is filled first, then the same shape scaled to 0.8 about (685, 34) in dark
    // red, leaving a gold border.
    CrestShape(cr);
    SetSource(cr, GoldMetal(0, 4, 0, 56));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 685, 34);
    cairo_scale(cr, 0.8, 0.8);
    cairo_translate(cr, -685, -34);
    CrestShape(cr);
    cairo_restore(cr);
    SetHex(cr, 0x3a0e08);
    cairo_fill(cr);
    SetSource(cr, Radial(681, 30, 1, 12, {{0, 0xffb0a0}, {0.4, 0xd02818}, {1, 0x5a0806}}));
    cairo_arc(cr, 685, 34, 9, 0, 2 * PI);
    cairo_fill(cr);

    // banner body
    BannerShape(cr);
    SetSource(cr, GoldMetal(0, 52, 0, 104));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 685, 78);
    // The banner spans x 470–900 and y 52–104. Scaling it by 0.975 × 0.84 about its centre leaves
    // a gold rim of about 5 px at the sides and 4 px at the top and bottom.
    cairo_scale(cr, 0.975, 0.84);
    cairo_translate(cr, -685, -78);
    BannerShape(cr);
    cairo_restore(cr);
    SetSource(cr, Linear(0, 56, 0, 100, {{0, 0x3a2412}, {0.5, 0x1c1008}, {1, 0x2a180c}}));
    cairo_fill(cr);

    // 1.5 px extra letter spacing for the logo.
    const TextStyle logoFont{"P052", PANGO_WEIGHT_BOLD, 44, 1.5};
    GoldText(cr, "kelvoVarnhold", logoFont, 685, 78, 60, 96, true, 2.4);
}

void DrawSlogan(cairo_t* cr) {
    // smoky plate so the lettering reads over the figure
    SetSource(cr, Radial(200, 640, 10, 230,
                         {{0, 0x0c0704, 0.75}, {0.6, 0x0c0704, 0.45}, {1, 0x0c0704, 0}}));
    // The radial source was set before the scale, so cairo keeps the gradient circular with radius
    // 230. The filled shape is an ellipse 230 px wide and 103.5 px high at (200, 640): the
    // centre's y is written as 640 / 0.45 so it maps back to 640.
    cairo_save(cr);
    cairo_scale(cr, 1, 0.45);
    cairo_arc(cr, 200, 640 / 0.45, 230, 0, 2 * PI);
    cairo_restore(cr);
    cairo_fill(cr);

    const TextStyle slogan{"Noto Serif CJK SC", PANGO_WEIGHT_HEAVY, 42, 4};
    cairo_save(cr);
    // A wide, faint warm stroke of the letter outlines, painted under the gold text as a glow.
    TextPath(cr, "铸剑为盟 共守荣光", slogan, 205, 632);
    cairo_set_line_width(cr, 12);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetHex(cr, 0xff9830, 0.12);
    cairo_stroke(cr);
    cairo_restore(cr);
    GoldText(cr, "铸剑为盟 共守荣光", slogan, 205, 632, 610, 654, true, 2.6);
    const TextStyle motto{"P052", PANGO_WEIGHT_BOLD, 14, 3};
    GoldText(cr, "FORGE THE OATH \u00B7 KEEP THE FLAME", motto, 205, 672, 665, 679, false, 1.2);
    // ornamental rule between the lines
    SetSource(cr,
              Linear(60, 0, 350, 0, {{0, 0xe0b060, 0}, {0.5, 0xf0cc80, 0.9}, {1, 0xe0b060, 0}}));
    cairo_rectangle(cr, 60, 656, 290, 1.2);
    cairo_fill(cr);
}

void DrawEmbers(cairo_t* cr) {
    // The number of Next calls per ember is fixed, and their order decides every ember's place,
    // size and brightness, so reordering them reshuffles the whole field.
    Lcg rng{20260704u};
    for (int i = 0; i < 140; ++i) {
        // About 60 % of the embers go to the left, warm and in x 20–330. The rest are cold and go
        // to x 1034–1154, around the sorceress.
        const bool left = rng.Next() < 0.6;
        const double x = left ? 20 + rng.Next() * 310 : 1034 + rng.Next() * 120;
        const double y = 120 + rng.Next() * 560;
        const double r = 0.6 + rng.Next() * 1.8;
        const double a = 0.25 + rng.Next() * 0.6;
        SetSource(cr, Radial(x, y, 0, r * 3,
                             {{0, left ? 0xffd890u : 0xb0fff4u, a},
                              {0.35, left ? 0xff9a30u : 0x40d0c8u, a * 0.5},
                              {1, 0x000000, 0}}));
        cairo_arc(cr, x, y, r * 3, 0, 2 * PI);
        cairo_fill(cr);
    }
}

// The faintest haze is invisible but would still catch the mouse; it is cut
// so that everything around the art is exactly transparent.
void ClearFaintPixels(cairo_surface_t* s, unsigned threshold) {
    // Direct pixel access needs a flush first and mark_dirty afterwards, so cairo's view of the
    // surface stays in step with the data.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            // Alpha is the top byte of each native 32-bit pixel. Because the pixels are
            // premultiplied, zeroing the whole pixel is the correct transparent value. With
            // threshold 6, alpha values 0 to 5 become 0.
            if ((row[x] >> 24) < threshold) {
                row[x] = 0;
            }
        }
    }
    cairo_surface_mark_dirty(s);
}

} // namespace

// The caller owns the returned surface. The fades come right after the figures and before the
// panel, so they thin the scene and figures but never touch the panel, logo or slogan.
cairo_surface_t* DrawBackdrop() {
    cairo_surface_t* s = NewSurface(1164, 704);
    cairo_t* cr = cairo_create(s);

    DrawScene(cr);
    DrawKnight(cr);
    DrawSorceress(cr);
    // the figures' feet dissolve toward the bottom edge ...
    cairo_save(cr);
    // DEST_OUT with a black alpha ramp erases in proportion to the ramp. Nothing is removed at y
    // 600, and everything is removed at 704, the bottom row.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    SetSource(cr, Linear(0, 600, 0, 704, {{0, 0x000000, 0}, {1, 0x000000, 1}}));
    cairo_rectangle(cr, 0, 600, CANVAS_W, 104);
    cairo_fill(cr);
    // and whatever reaches the sides melts into the desktop
    SetSource(cr, Linear(CANVAS_W - 56, 0, CANVAS_W, 0, {{0, 0x000000, 0}, {1, 0x000000, 1}}));
    // The same erasing ramp over the right 56 columns and, mirrored, over the left 36.
    cairo_rectangle(cr, CANVAS_W - 56, 0, 56, CANVAS_H);
    cairo_fill(cr);
    SetSource(cr, Linear(36, 0, 0, 0, {{0, 0x000000, 0}, {1, 0x000000, 1}}));
    cairo_rectangle(cr, 0, 0, 36, CANVAS_H);
    cairo_fill(cr);
    cairo_restore(cr);
    DrawPanel(cr);
    DrawLogo(cr);
    DrawEmbers(cr);
    DrawSlogan(cr);
    cairo_destroy(cr);
    // Run after all drawing, so the haze from glows and embers is also cut.
    ClearFaintPixels(s, 6);
    return s;
}

// x and y are the face's position on the backdrop, used only to copy what lies under it. The
// corner cut is 0.22 × h, for example 8.8 for a 40 px button. The plates go hover halo, gold rim,
// dark line, then the body. The body's glow and top highlight are clipped to the body.
cairo_surface_t* DrawPlateButton(cairo_surface_t* backdrop, int x, int y, int w, int h,
                                 const std::string& caption, Face face) {
    const bool hover = face == Face::Hover;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    PaintSurroundings(cr, backdrop, x, y, w, h);
    const double c = h * 0.22;
    if (hover) {
        ChamferRect(cr, 0.5, 0.5, w - 1, h - 1, c + 1);
        SetHex(cr, 0xffb040, 0.35);
        cairo_fill(cr);
    }
    ChamferRect(cr, 1, 1, w - 2, h - 2, c);
    SetSource(cr, GoldMetal(0, 1, 0, h - 1, hover ? 0.08 : -0.04));
    cairo_fill(cr);
    ChamferRect(cr, 3, 3, w - 6, h - 6, c - 1);
    SetHex(cr, 0x1c0e05);
    cairo_fill(cr);
    ChamferRect(cr, 4, 4, w - 8, h - 8, c - 1.5);
    if (hover) {
        SetSource(cr, Linear(0, 4, 0, h - 4, {{0, 0x7a4a20}, {0.5, 0x52301a}, {1, 0x3a2010}}));
    } else {
        SetSource(cr, Linear(0, 4, 0, h - 4, {{0, 0x4a2e18}, {0.5, 0x301c0e}, {1, 0x20120a}}));
    }
    // fill_preserve keeps the body's outline, so the same path becomes the clip for the glow and
    // the highlight line.
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    SetSource(cr,
              Radial(w / 2.0, h * 0.35, 2, w * 0.55,
                     {{0, hover ? 0xffc060u : 0xb07838u, hover ? 0.45 : 0.22}, {1, 0x000000, 0}}));
    cairo_paint(cr);
    SetHex(cr, 0xfff0c0, hover ? 0.35 : 0.18);
    cairo_rectangle(cr, 5, 4, w - 10, 1);
    cairo_fill(cr);
    cairo_reset_clip(cr);

    const TextStyle font{"Noto Serif CJK SC", PANGO_WEIGHT_HEAVY, h * 0.44, 1.5};
    // Caption size is 0.44 × h, and its gold gradient spans the middle band from 0.28 h to 0.72 h.
    GoldText(cr, caption, font, w / 2.0, h / 2.0, h * 0.28, h * 0.72, hover, 1.8);
    cairo_destroy(cr);
    return s;
}

// With withAlpha false, the backdrop is copied under the button. With it true, the background
// stays transparent and the edge is hardened at the end. For a 24 × 24 face, r is 11.5, the gem's
// radius jr is 8.5, and the symbol's half-size k is about 3.6. Red draws a cross; otherwise the
// symbol is a horizontal bar.
cairo_surface_t* DrawRoundButton(cairo_surface_t* backdrop, int x, int y, int w, int h, bool red,
                                 Face face, bool withAlpha) {
    const bool hover = face == Face::Hover;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    if (!withAlpha) {
        PaintSurroundings(cr, backdrop, x, y, w, h);
    }
    const double cx = w / 2.0, cy = h / 2.0;
    const double r = std::min(w, h) / 2.0 - 0.5;
    if (hover) {
        SetSource(cr, Radial(cx, cy, r * 0.7, r + 0.5, {{0, 0xffc060, 0.6}, {1, 0xffc060, 0}}));
        cairo_arc(cr, cx, cy, r + 0.5, 0, 2 * PI);
        cairo_fill(cr);
    }
    cairo_arc(cr, cx, cy, r - (hover ? 0.8 : 0), 0, 2 * PI);
    SetSource(cr, GoldMetal(0, cy - r, 0, cy + r, hover ? 0.1 : 0));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r - 2.2, 0, 2 * PI);
    SetHex(cr, 0x1a0804);
    cairo_fill(cr);
    const double jr = r - 3;
    if (red) {
        SetSource(cr, hover ? Radial(cx, cy - jr * 0.3, 0.5, jr * 1.1,
                                     {{0, 0xffb090}, {0.45, 0xf03a22}, {1, 0x7a0e08}})
                            : Radial(cx, cy - jr * 0.3, 0.5, jr * 1.1,
                                     {{0, 0xf07a60}, {0.45, 0xb8200f}, {1, 0x4a0604}}));
    } else {
        SetSource(cr, hover ? Radial(cx, cy - jr * 0.3, 0.5, jr * 1.1,
                                     {{0, 0xd0ffb0}, {0.45, 0x4cc83a}, {1, 0x145a10}})
                            : Radial(cx, cy - jr * 0.3, 0.5, jr * 1.1,
                                     {{0, 0x9ae088}, {0.45, 0x2c9424}, {1, 0x0a3608}}));
    }
    cairo_arc(cr, cx, cy, jr, 0, 2 * PI);
    cairo_fill(cr);
    // glassy highlight
    cairo_save(cr);
    // The highlight is a flattened ellipse in the gem's upper half, filled with a white gradient
    // that fades out downward.
    cairo_translate(cr, cx, cy - jr * 0.45);
    cairo_scale(cr, jr * 0.7, jr * 0.4);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
    SetSource(cr, Linear(0, cy - jr * 0.85, 0, cy - jr * 0.05,
                         {{0, 0xffffff, hover ? 0.6 : 0.45}, {1, 0xffffff, 0}}));
    cairo_fill(cr);
    // the symbol
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The symbol is stroked twice: a wider, dark 3.6 px line first and a light 2.2 px line over
    // it, which gives a dark outline.
    const double k = jr * 0.42;
    if (red) {
        cairo_move_to(cr, cx - k, cy - k);
        cairo_line_to(cr, cx + k, cy + k);
        cairo_move_to(cr, cx + k, cy - k);
        cairo_line_to(cr, cx - k, cy + k);
    } else {
        cairo_move_to(cr, cx - k * 1.1, cy + 0.5);
        cairo_line_to(cr, cx + k * 1.1, cy + 0.5);
    }
    SetHex(cr, 0x200804, 0.6);
    cairo_set_line_width(cr, 3.6);
    cairo_stroke_preserve(cr);
    SetHex(cr, hover ? 0xffffff : 0xfff0d8);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);

    if (withAlpha) {
        // Soft edges would mix with the key colour of the window the button
        // sits on, so the outline is kept hard: anything barely covered goes
        // fully transparent, the rest fully opaque.
        cairo_surface_flush(s);
        // A pixel with alpha below 128 is cleared. A partly covered pixel has the panel tone added
        // under it and becomes opaque; fully opaque pixels stay as they are.
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int yy = 0; yy < h; ++yy) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + yy * stride);
            for (int xx = 0; xx < w; ++xx) {
                const std::uint32_t p = row[xx];
                const std::uint32_t a = p >> 24;
                if (a < 128) {
                    row[xx] = 0;
                } else if (a < 255) {
                    // over the dark panel tone, then made opaque
                    const auto ch = [&](int sft) {
                        // Premultiplied channel plus the panel channel weighted by 255 − a. For
                        // example, with a = 200, a red of 100 and the tone's red of 27, the result
                        // is 100 + 27 × 55 / 255 = 105. A premultiplied channel never exceeds a,
                        // so the sum never exceeds 255.
                        const std::uint32_t under = (0x1b120bu >> sft) & 0xFF;
                        return ((p >> sft) & 0xFF) + under * (255 - a) / 255;
                    };
                    row[xx] = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
                }
            }
        }
        cairo_surface_mark_dirty(s);
    }
    cairo_destroy(cr);
    return s;
}

// The bar's gradient starts on title row 0, so it shows the whole bar from its top.
cairo_surface_t* DrawTitleBar(int w, int h) {
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    PaintTitleGradient(cr, w, h, 0);
    cairo_destroy(cr);
    return s;
}

// Hover adds a rounded tint, red for Close and gold for the others. Without alpha, the title
// gradient goes underneath. The glyph's lines use square caps and mitre joins, so they stay crisp.
cairo_surface_t* DrawTitleGlyphButton(int w, int h, Glyph glyph, Face face, bool withAlpha) {
    const bool hover = face == Face::Hover;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    if (!withAlpha) {
        PaintTitleGradient(cr, w, h, 0);
    }
    if (hover) {
        const std::uint32_t tint = glyph == Glyph::Close ? 0xc0301c : 0xe0a850;
        RoundRect(cr, 2, 2, w - 4, h - 4, 4);
        SetSource(cr, Linear(0, 2, 0, h - 2, {{0, tint, 0.55}, {1, tint, 0.25}}));
        cairo_fill_preserve(cr);
        SetHex(cr, 0xffd890, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    const double cx = w / 2.0, cy = h / 2.0;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    switch (glyph) {
    case Glyph::HideToTray:
        cairo_move_to(cr, cx - 5, cy - 5);
        cairo_line_to(cr, cx + 4, cy + 4);
        cairo_move_to(cr, cx + 5, cy - 2);
        cairo_line_to(cr, cx + 5, cy + 5);
        cairo_line_to(cr, cx - 2, cy + 5);
        break;
    case Glyph::Close:
        cairo_move_to(cr, cx - 5, cy - 5);
        cairo_line_to(cr, cx + 5, cy + 5);
        cairo_move_to(cr, cx + 5, cy - 5);
        cairo_line_to(cr, cx - 5, cy + 5);
        break;
    case Glyph::Restore:
        cairo_rectangle(cr, cx - 5.5, cy - 2.5, 8, 8);
        cairo_move_to(cr, cx - 2.5, cy - 2.5);
        cairo_line_to(cr, cx - 2.5, cy - 5.5);
        cairo_line_to(cr, cx + 5.5, cy - 5.5);
        cairo_line_to(cr, cx + 5.5, cy + 2.5);
        cairo_line_to(cr, cx + 2.5, cy + 2.5);
        break;
    case Glyph::Minimise:
        cairo_move_to(cr, cx - 5.5, cy + 4.5);
        cairo_line_to(cr, cx + 5.5, cy + 4.5);
        break;
    case Glyph::Maximise:
        cairo_rectangle(cr, cx - 5.5, cy - 5.5, 11, 11);
        cairo_move_to(cr, cx - 5.5, cy - 3.5);
        cairo_line_to(cr, cx + 5.5, cy - 3.5);
        break;
    }
    // Stroking clears the path, so a copy is kept: the dark 3.6 px underlay is stroked first, then
    // the same path is put back for the thinner light stroke on top.
    cairo_path_t* path = cairo_copy_path(cr);
    SetHex(cr, 0x0c0603, withAlpha ? 0.7 : 0.8);
    cairo_set_line_width(cr, 3.6);
    cairo_stroke(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    SetHex(cr, hover ? 0xfff2c8 : 0xd8b470);
    cairo_set_line_width(cr, glyph == Glyph::Close ? 2.0 : 1.6);
    cairo_stroke(cr);
    cairo_destroy(cr);
    return s;
}

// yOnTitle aligns the background with the title bar's gradient. The hinted 12 px caption is drawn
// twice, a dark copy offset by (0.5, 1) and then the light one, so it reads as a shadowed label.
cairo_surface_t* DrawTitleTextButton(int w, int h, int yOnTitle, const std::string& caption,
                                     Face face) {
    const bool hover = face == Face::Hover;
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    PaintTitleGradient(cr, w, h, yOnTitle);
    ChamferRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    SetSource(cr, GoldMetal(0, 0, 0, h, hover ? 0.1 : -0.1));
    cairo_fill(cr);
    ChamferRect(cr, 1.5, 1.5, w - 3, h - 3, 2.5);
    if (hover) {
        SetSource(cr, Linear(0, 1, 0, h - 1, {{0, 0x8a5426}, {1, 0x4a2a12}}));
    } else {
        SetSource(cr, Linear(0, 1, 0, h - 1, {{0, 0x4a2e18}, {1, 0x22140a}}));
    }
    cairo_fill(cr);
    const TextStyle font{"Noto Sans CJK SC", PANGO_WEIGHT_BOLD, 12, 1, true};
    SetHex(cr, 0x000000, 0.8);
    ShowText(cr, caption, font, w / 2.0 + 0.5, h / 2.0 + 1);
    SetHex(cr, hover ? 0xfff4d0 : 0xf0cc7a);
    ShowText(cr, caption, font, w / 2.0, h / 2.0);
    cairo_destroy(cr);
    return s;
}

// A small gold shield with the initial over the title bar, kept inside the
// 23 rows the title bar's logo place shows.
cairo_surface_t* DrawGameIcon(int w, int h, int yOnTitle) {
    // The shield is built twice: at inset 0 in gold, and at inset 1.6 in dark red, which leaves a
    // gold border. The new_path inside the lambda keeps each outline apart from the one before.
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    PaintTitleGradient(cr, w, h, yOnTitle);
    const auto shield = [&](double inset) {
        const double l = 3 + inset, r = w - 3 - inset, t = 1.5 + inset, b = h - 3.5 - inset;
        const double mx = w / 2.0;
        cairo_new_path(cr);
        cairo_move_to(cr, l, t);
        cairo_line_to(cr, r, t);
        cairo_line_to(cr, r, t + (b - t) * 0.45);
        cairo_curve_to(cr, r, t + (b - t) * 0.75, mx + 4, b - 2, mx, b);
        cairo_curve_to(cr, mx - 4, b - 2, l, t + (b - t) * 0.75, l, t + (b - t) * 0.45);
        cairo_close_path(cr);
    };
    shield(0);
    SetSource(cr, GoldMetal(0, 0, 0, h));
    cairo_fill(cr);
    shield(1.6);
    SetSource(cr, Linear(0, 0, 0, h, {{0, 0x5a1a10}, {1, 0x240806}}));
    cairo_fill(cr);
    const TextStyle font{"P052", PANGO_WEIGHT_BOLD, 15};
    GoldText(cr, "V", font, w / 2.0, h / 2.0 - 1.5, 4, 18, true, 1.0);
    cairo_destroy(cr);
    return s;
}

// Four shades of dark brown along the line's length.
cairo_surface_t* DrawFrameLine(int w, int h) {
    // The line counts as vertical when h > w. The integer bounds split the length exactly: for a
    // length of 10 the pieces are 0–2, 2–5, 5–7 and 7–10.
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    const std::uint32_t shades[] = {0x4a3220, 0x3a2718, 0x2e1e12, 0x24170d};
    const bool vertical = h > w;
    const int length = vertical ? h : w;
    for (int i = 0; i < 4; ++i) {
        const int from = length * i / 4, to = length * (i + 1) / 4;
        SetHex(cr, shades[i]);
        if (vertical) {
            cairo_rectangle(cr, 0, from, w, to - from);
        } else {
            cairo_rectangle(cr, from, 0, to - from, h);
        }
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return s;
}

// r, g and b are cairo channels from 0 to 1; paint makes the whole surface opaque.
cairo_surface_t* DrawSolid(int w, int h, double r, double g, double b) {
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

// A gold-framed dark tile with room for slicing.
cairo_surface_t* DrawFrameTile(int w, int h) {
    cairo_surface_t* s = NewSurface(w, h);
    cairo_t* cr = cairo_create(s);
    SetSource(cr, GoldMetal(0, 0, 0, h));
    cairo_paint(cr);
    cairo_rectangle(cr, 2, 2, w - 4, h - 4);
    SetHex(cr, 0x1a0c05);
    cairo_fill(cr);
    cairo_rectangle(cr, 3, 3, w - 6, h - 6);
    SetSource(cr, Linear(0, 3, 0, h - 3, {{0, 0x3a2414}, {1, 0x1a100a}}));
    cairo_fill(cr);
    Grain(cr, w, h, 220u, 0.12);
    cairo_destroy(cr);
    return s;
}

// The application icon: the crest's shield with the initial, on a round
// dark seal; drawn per size so small icons stay legible.
cairo_surface_t* DrawAppIcon(int size) {
    // Drawing happens in a 64-unit space scaled by size / 64; a 16 px icon uses k = 0.25. The rim
    // studs, inner ring and crossed blades are added only at 32 px and above. Below that size, the
    // initial gets a thicker outline (2.6 instead of 2.0) so it stays legible.
    cairo_surface_t* s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s);
    const double k = size / 64.0;
    cairo_scale(cr, k, k);
    cairo_arc(cr, 32, 32, 31, 0, 2 * PI);
    SetSource(cr, GoldMetal(0, 1, 0, 63));
    cairo_fill(cr);
    cairo_arc(cr, 32, 32, 27.5, 0, 2 * PI);
    SetSource(cr, Radial(28, 24, 2, 34, {{0, 0x6a2a16}, {0.6, 0x3a120a}, {1, 0x1a0604}}));
    cairo_fill(cr);
    if (size >= 32) {
        for (int i = 0; i < 12; ++i) {
            const double a = i * PI / 6;
            cairo_arc(cr, 32 + std::cos(a) * 29.3, 32 + std::sin(a) * 29.3, 1.1, 0, 2 * PI);
            SetHex(cr, 0x4a2a10, 0.9);
            cairo_fill(cr);
        }
    }
    if (size >= 32) {
        cairo_arc(cr, 32, 32, 24.5, 0, 2 * PI);
        SetHex(cr, 0xd8a850, 0.55);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        // crossed blades behind the initial
        for (const double side : {-1.0, 1.0}) {
            // Each blade is drawn under a ±45° rotation about (32, 33), inside save and restore,
            // so the two blades cross behind the initial.
            cairo_save(cr);
            cairo_translate(cr, 32, 33);
            cairo_rotate(cr, side * PI / 4);
            Polygon(cr, {{-1.6, -22}, {1.6, -22}, {1.6, 14}, {0, 18}, {-1.6, 14}});
            SetSource(cr, Linear(-1.6, 0, 1.6, 0, {{0, 0x8a8078}, {0.5, 0xf0e8e0}, {1, 0x6a6058}}));
            cairo_fill(cr);
            cairo_rectangle(cr, -6, -17, 12, 2.4);
            SetSource(cr, GoldMetal(0, -17, 0, -14.6));
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    const TextStyle font{"P052", PANGO_WEIGHT_BOLD, 40};
    GoldText(cr, "V", font, 32, 33, 14, 52, true, size >= 32 ? 2.0 : 2.6);
    cairo_destroy(cr);
    return s;
}

} // namespace skingen
