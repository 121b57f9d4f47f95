// Text through Pango on cairo image surfaces that wrap our own pixel buffers.
// Measuring and drawing share one Pango context with fixed font options
// (grey antialiasing, hinted metrics), so a width measured for layout is the
// width later drawn, whatever the target surface is.
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

// An HFONT points to one of these: CreateTextFont allocates it and DeleteTextFont frees both it
// and its Description. Every line of text takes LineHeight pixels, and its baseline is placed
// Ascent pixels below the top of that cell.
struct PlatformFont {
    PangoFontDescription* Description = nullptr;
    int LineHeight = 0; // cell height in pixels
    int Ascent = 0;     // baseline distance from the top of the cell
    // When set, the whole line is underlined and "&" prefix marks add no underline of their own.
    bool Underline = false;
};

namespace {

// Installed CJK families, first choice first. The Song face is a serif one,
// YaHei a sans one; both lists end in fonts that carry every CJK character,
// so fontconfig never has to guess.
constexpr const char* SERIF_CJK_FAMILIES = "Noto Serif CJK SC,WenQuanYi Zen Hei,Noto Sans CJK SC";
constexpr const char* SANS_CJK_FAMILIES = "Noto Sans CJK SC,WenQuanYi Zen Hei";

// What a device context holds before anyone selects a font into it.
constexpr int DEFAULT_FONT_HEIGHT = 12;

// Gives the comma-separated family list handed to Pango. An empty face falls to the sans list, and
// any other face is tried first with the sans CJK list behind it; for example, face "Arial" gives
// "Arial,Noto Sans CJK SC,WenQuanYi Zen Hei".
std::string ResolveFamilies(std::wstring_view face) {
    if (face == L"宋体" || face == L"新宋体" || face == L"SimSun" || face == L"NSimSun") {
        return SERIF_CJK_FAMILIES;
    }
    if (face.empty() || face == L"微软雅黑" || face == L"Microsoft YaHei") {
        return SANS_CJK_FAMILIES;
    }
    // A Latin face may exist here; Chinese text in it still needs CJK glyphs.
    return plat::WideToUtf8(face) + "," + SANS_CJK_FAMILIES;
}

// Created lazily on first call in each thread by the lambda below. Every layout and every metrics
// query goes through it, so measuring and drawing see the same options.
PangoContext* SharedContext() {
    // Text runs on the user-interface thread only; one context per thread
    // keeps tests that run elsewhere safe all the same.
    thread_local PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* ctx = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        // This language is also passed to the metrics and fontset lookups below, so it takes part
        // in fallback choice and in the ascent and descent reported.
        pango_context_set_language(ctx, pango_language_from_string("zh-cn"));
        return ctx;
    }();
    return context;
}

struct FontMetricsPx {
    double Ascent = 0;
    double Descent = 0;
};

// Loads the font the description resolves to and converts its ascent and descent from Pango units
// to pixels. If no font loads, both stay 0, which CreateTextFont treats as a case of its own.
FontMetricsPx MeasureFontMetrics(PangoFontDescription* description) {
    FontMetricsPx result;
    PangoContext* context = SharedContext();
    PangoFont* font = pango_context_load_font(context, description);
    if (font == nullptr) {
        return result;
    }
    PangoFontMetrics* metrics = pango_font_get_metrics(font, pango_context_get_language(context));
    result.Ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    result.Descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    g_object_unref(font);
    return result;
}

// Used wherever an HFONT is null; built once per thread with a 12-pixel cell height.
HFONT DefaultFont() {
    thread_local HFONT font =
        plat::CreateTextFont(DEFAULT_FONT_HEIGHT, FW_DONTCARE, false, L"宋体");
    return font;
}

struct PreparedLine {
    std::string Utf8;
    // Byte offsets into Utf8, not character indices, because Pango attribute ranges are counted in
    // UTF-8 bytes.
    std::vector<std::pair<int, int>> UnderlinedBytes; // [start, end) from "&x"
};

// Splits at CR LF, CR or LF unless single-line, and resolves "&" prefixes.
std::vector<PreparedLine> PrepareLines(std::wstring_view text, UINT format) {
    // Starts with one empty line, so text without breaks yields one line and a trailing break
    // yields a final empty line; for example, "a\r\nb\n" gives "a", "b" and "".
    std::vector<std::wstring> rawLines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            // Each CR and each LF becomes its own space here, since the CR LF pairing below is
            // never reached; "a\r\nb" becomes "a  b".
            if (format & DT_SINGLELINE) {
                rawLines.back() += L' ';
                continue;
            }
            // A CR followed by LF counts as a single break.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
            rawLines.emplace_back();
            continue;
        }
        rawLines.back() += c;
    }
    std::vector<PreparedLine> lines;
    lines.reserve(rawLines.size());
    for (const std::wstring& raw : rawLines) {
        PreparedLine line;
        if (format & DT_NOPREFIX) {
            line.Utf8 = plat::WideToUtf8(raw);
        } else {
            // Converts one character at a time so the byte length of Utf8 is known at each
            // underlined character.
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] != L'&') {
                    line.Utf8 += plat::WideToUtf8(std::wstring_view(&raw[i], 1));
                    continue;
                }
                if (i + 1 >= raw.size()) {
                    break; // a trailing lone "&" shows nothing
                }
                ++i;
                const std::string ch = plat::WideToUtf8(std::wstring_view(&raw[i], 1));
                // "&&" gives a literal "&" without underline, while "&F" underlines F; for
                // example, "&File" gives "File" with UnderlinedBytes {(0,1)}.
                if (raw[i] != L'&') {
                    const int start = static_cast<int>(line.Utf8.size());
                    line.UnderlinedBytes.emplace_back(start, start + static_cast<int>(ch.size()));
                }
                line.Utf8 += ch;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Builds one layout per prepared line, which the caller must unref. Single-paragraph mode keeps
// Pango from starting lines of its own, since line splitting is done by PrepareLines.
PangoLayout* MakeLayout(const PlatformFont& font, const PreparedLine& line) {
    PangoLayout* layout = pango_layout_new(SharedContext());
    pango_layout_set_font_description(layout, font.Description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, line.Utf8.data(), static_cast<int>(line.Utf8.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    // A font-wide underline already covers every byte, so the prefix ranges are skipped.
    if (font.Underline) {
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    } else {
        for (const auto& [start, end] : line.UnderlinedBytes) {
            PangoAttribute* attribute = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            attribute->start_index = static_cast<guint>(start);
            attribute->end_index = static_cast<guint>(end);
            pango_attr_list_insert(attributes, attribute);
        }
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

// Logical width in pixels, clamped so a negative extent never reaches alignment or DT_CALCRECT.
int LineWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return std::max(0, logical.width);
}

// Writes the colour as opaque B, G, R, A bytes over the part of area inside clip; if they do not
// overlap, the loops do nothing.
void FillOpaque(const PlatformSurface& dc, const RECT& clip, const RECT& area, COLORREF color) {
    const int left = std::max(clip.left, area.left);
    const int right = std::min(clip.right, area.right);
    const int top = std::max(clip.top, area.top);
    const int bottom = std::min(clip.bottom, area.bottom);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            std::uint8_t* p = dc.PixelAt(x, y);
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
            p[3] = 255;
        }
    }
}

// Source-over of the text colour with the glyph coverage as its alpha.
// Over an opaque pixel of the see-through colour a blend would come out as
// a visible fringe once the key colour is cut away, so coverage there is
// all or nothing.
void CompositeCoverage(const PlatformSurface& dc, const RECT& clip, const std::uint8_t* mask,
                       int maskStride, const plat::TextPaint& paint) {
    // Channels are held in B, G, R order to match the pixel bytes.
    const unsigned colour[3] = {GetBValue(paint.Color), GetGValue(paint.Color),
                                GetRValue(paint.Color)};
    const std::uint8_t see[3] = {GetBValue(paint.SeeThroughColor), GetGValue(paint.SeeThroughColor),
                                 GetRValue(paint.SeeThroughColor)};
    for (int y = clip.top; y < clip.bottom; ++y) {
        // Mask rows are maskStride bytes apart, and cairo may pad them beyond the clip width.
        const std::uint8_t* coverageRow =
            mask + static_cast<std::ptrdiff_t>(y - clip.top) * maskStride;
        for (int x = clip.left; x < clip.right; ++x) {
            const unsigned m = coverageRow[x - clip.left];
            // Zero coverage leaves the pixel exactly as it was, so see-through pixels between
            // glyphs stay exact.
            if (m == 0) {
                continue;
            }
            std::uint8_t* p = dc.PixelAt(x, y);
            if (paint.HasSeeThroughColor && p[3] == 255 && p[0] == see[0] && p[1] == see[1] &&
                p[2] == see[2]) {
                // Coverage 127 leaves the key colour, while 128 writes the text colour; alpha
                // stays 255 either way.
                if (m >= 128) {
                    p[0] = static_cast<std::uint8_t>(colour[0]);
                    p[1] = static_cast<std::uint8_t>(colour[1]);
                    p[2] = static_cast<std::uint8_t>(colour[2]);
                }
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Rounded blend: colour 255 over 0 at m = 128 gives (32640 + 0 + 127) / 255 = 128.
                p[c] = static_cast<std::uint8_t>((colour[c] * m + p[c] * (255 - m) + 127) / 255);
            }
            // Alpha moves toward opaque by the coverage; alpha 0 at m = 128 becomes 128.
            p[3] = static_cast<std::uint8_t>((255 * m + p[3] * (255 - m) + 127) / 255);
        }
    }
}

} // namespace

namespace plat {

// Positive height is a cell height, negative is a character size of minus that value, and zero
// means the 12-pixel default cell. The returned font belongs to the caller until DeleteTextFont.
HFONT CreateTextFont(int height, int weight, bool underline, std::wstring_view faceName) {
    auto* font = new PlatformFont;
    font->Underline = underline;
    font->Description = pango_font_description_new();
    pango_font_description_set_family(font->Description, ResolveFamilies(faceName).c_str());
    pango_font_description_set_weight(
        font->Description,
        static_cast<PangoWeight>(weight <= 0 ? FW_NORMAL : std::clamp(weight, 100, 1000)));
    pango_font_description_set_style(font->Description, PANGO_STYLE_NORMAL);

    const int cellHeight = height == 0 ? DEFAULT_FONT_HEIGHT : height;
    if (cellHeight > 0) {
        // A cell height: choose the character size whose ascent plus descent
        // fills the cell, as the classic font mapper does.
        const double probe = 100.0;
        // Measures at a 100-pixel size to learn the face's ascent-to-descent proportions.
        pango_font_description_set_absolute_size(font->Description, probe * PANGO_SCALE);
        const FontMetricsPx m = MeasureFontMetrics(font->Description);
        const double cell = m.Ascent + m.Descent;
        // For example, ascent 88 and descent 24 at 100 px give cell 112, so a 12-pixel cell gets
        // em 12 × 100 / 112 ≈ 10.71 and Ascent lround(88 × 12 / 112) = 9. If no font loaded, cell
        // is 0 and the requested height is used as the size directly.
        const double em = cell > 0 ? cellHeight * probe / cell : cellHeight;
        pango_font_description_set_absolute_size(font->Description, em * PANGO_SCALE);
        // Only read when the probe measured nothing.
        const FontMetricsPx scaled = MeasureFontMetrics(font->Description);
        font->LineHeight = cellHeight;
        font->Ascent =
            static_cast<int>(std::lround(cell > 0 ? m.Ascent * cellHeight / cell : scaled.Ascent));
    } else {
        // For example, height -16 sets size 16; ascent 14.2 with descent 3.8 gives Ascent 14 and
        // LineHeight 18, never below 1.
        pango_font_description_set_absolute_size(font->Description,
                                                 static_cast<double>(-cellHeight) * PANGO_SCALE);
        const FontMetricsPx m = MeasureFontMetrics(font->Description);
        font->Ascent = static_cast<int>(std::lround(m.Ascent));
        font->LineHeight = std::max(1, static_cast<int>(std::lround(m.Ascent + m.Descent)));
    }
    return font;
}

// A null handle is ignored.
void DeleteTextFont(HFONT font) {
    if (font == nullptr) {
        return;
    }
    pango_font_description_free(font->Description);
    delete font;
}

int GetTextLineHeight(HFONT font) {
    return (font != nullptr ? font : DefaultFont())->LineHeight;
}

// Returns an empty string when no fontset loads or it yields no font for that character.
std::string GetTextFontFamily(HFONT font) {
    const PlatformFont& f = *(font != nullptr ? font : DefaultFont());
    // Asking the fontset for a Chinese character finds the font that really
    // draws it, after every fallback.
    PangoFontset* fontset = pango_context_load_fontset(SharedContext(), f.Description,
                                                       pango_context_get_language(SharedContext()));
    if (fontset == nullptr) {
        return {};
    }
    std::string family;
    PangoFont* chosen = pango_fontset_get_font(fontset, 0x6E38); // 游
    if (chosen != nullptr) {
        PangoFontDescription* described = pango_font_describe(chosen);
        if (const char* name = pango_font_description_get_family(described)) {
            family = name;
        }
        pango_font_description_free(described);
        g_object_unref(chosen);
    }
    g_object_unref(fontset);
    return family;
}

// Returns the line height times the line count, even when nothing is drawn. It returns 0 for a
// null rect or empty text. DT_CALCRECT only sets rect->right and rect->bottom to the widest line
// and the total height, and draws nothing.
int DrawTextOnSurface(HSURFACE dc, const TextPaint& paint, std::wstring_view text, RECT* rect,
                      UINT format) {
    if (rect == nullptr) {
        return 0;
    }
    if (text.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    const PlatformFont& font = *(paint.Font != nullptr ? paint.Font : DefaultFont());
    const std::vector<PreparedLine> lines = PrepareLines(text, format);
    std::vector<PangoLayout*> layouts;
    std::vector<int> widths;
    int widest = 0;
    for (const PreparedLine& line : lines) {
        layouts.push_back(MakeLayout(font, line));
        widths.push_back(LineWidth(layouts.back()));
        widest = std::max(widest, widths.back());
    }
    // The height ignores vertical alignment and clipping.
    const int textHeight = font.LineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
    } else if (dc != nullptr && dc->Pixels != nullptr) {
        // The rectangle is cut by the surface clip and the surface bounds; for example, rect left
        // -5 and right 50 on a 40-wide surface become 0 and 40.
        const RECT clip{std::max({rect->left, dc->Clip.left, 0}),
                        std::max({rect->top, dc->Clip.top, 0}),
                        std::min({rect->right, dc->Clip.right, dc->Width}),
                        std::min({rect->bottom, dc->Clip.bottom, dc->Height})};
        if (clip.left < clip.right && clip.top < clip.bottom) {
            // Glyph coverage goes into a mask first and is composited here,
            // so text over see-through pixels can be treated apart.
            const int maskWidth = clip.right - clip.left;
            const int maskHeight = clip.bottom - clip.top;
            cairo_surface_t* mask =
                cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
            if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
                // Too large (or no memory): the text is left out, as a
                // failed drawing call leaves it out.
                cairo_surface_destroy(mask);
                for (PangoLayout* layout : layouts) {
                    g_object_unref(layout);
                }
                return textHeight;
            }
            cairo_t* cr = cairo_create(mask);
            cairo_translate(cr, -clip.left, -clip.top);
            // Only alpha is stored in an A8 surface, so this merely makes coverage fully strong.
            cairo_set_source_rgba(cr, 0, 0, 0, 1);

            int top = rect->top;
            // Vertical alignment applies only to single-line text; for example, a 30-pixel-high
            // rect with a 12-pixel line under DT_VCENTER starts 9 pixels down.
            if (format & DT_SINGLELINE) {
                if (format & DT_VCENTER) {
                    top = rect->top + (rect->bottom - rect->top - font.LineHeight) / 2;
                } else if (format & DT_BOTTOM) {
                    top = rect->bottom - font.LineHeight;
                }
            }
            for (std::size_t i = 0; i < layouts.size(); ++i) {
                const int width = widths[i];
                int left = rect->left;
                // Each line is aligned on its own: width 41 in a 100-wide rect starts 29 pixels
                // in. A line wider than the rect gets a negative offset and is clipped on both
                // sides.
                if (format & DT_CENTER) {
                    left = rect->left + (rect->right - rect->left - width) / 2;
                } else if (format & DT_RIGHT) {
                    left = rect->right - width;
                }
                const int lineTop = top + static_cast<int>(i) * font.LineHeight;
                // The background goes straight onto the surface before any coverage is composited,
                // and spans only the line's own width.
                if (paint.OpaqueBackground) {
                    FillOpaque(*dc, clip, {left, lineTop, left + width, lineTop + font.LineHeight},
                               paint.BackgroundColor);
                }
                // Shifts the layout so that its baseline lands Ascent pixels below the top of the
                // line cell, the ascent computed when the font was created.
                const double baseline =
                    static_cast<double>(pango_layout_get_baseline(layouts[i])) / PANGO_SCALE;
                cairo_move_to(cr, left, lineTop + font.Ascent - baseline);
                pango_cairo_show_layout(cr, layouts[i]);
            }
            cairo_destroy(cr);
            // Cairo's drawing must be flushed before the mask bytes are read directly.
            cairo_surface_flush(mask);
            CompositeCoverage(*dc, clip, cairo_image_surface_get_data(mask),
                              cairo_image_surface_get_stride(mask), paint);
            cairo_surface_destroy(mask);
        }
    }
    for (PangoLayout* layout : layouts) {
        g_object_unref(layout);
    }
    return textHeight;
}

} // namespace plat
