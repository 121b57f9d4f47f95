// Layered windows: a colour-keyed buffer, or a picture with per-pixel alpha
// given whole (with its hard-outline form for screens without a compositor).
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::gtkbackend {

namespace {

// Bits first .. first + count - 1 of a word.
constexpr std::uint64_t SpanBits(int first, int count) {
    return count >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1) << first;
}

// Clears a key pixel; its solid bit afterwards.
inline std::uint64_t KeyPixel(std::uint32_t& pixel, std::uint32_t key) {
    if (pixel == key) {
        pixel = 0;
    }
    return (pixel >> 24) != 0 ? 1 : 0;
}

// Keys pixels [x0, x1) of one row in place and stores their solid bits in
// mask (the row's words); true when any of those bits changed. The pixels
// are read once and written only where they are the key, and sixteen at a
// time where the processor allows: a full repaint runs this over every
// pixel of the window.
bool KeyRow(std::uint32_t* row, int x0, int x1, std::uint32_t key, std::uint64_t* mask) {
    bool changed = false;
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_cmpeq_epi32(zero, zero);
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
#endif
    for (int x = x0; x < x1;) {
        const int word = x >> 6;
        const int end = std::min(x1, (word + 1) << 6);
        std::uint64_t bits = 0;
        int i = x;
#if defined(__SSE2__)
        for (; i < end && (i & 15) != 0; ++i) {
            bits |= KeyPixel(row[i], key) << (i & 63);
        }
        for (; i + 16 <= end; i += 16) {
            auto* at = reinterpret_cast<__m128i*>(row + i);
            __m128i p0 = _mm_loadu_si128(at);
            __m128i p1 = _mm_loadu_si128(at + 1);
            __m128i p2 = _mm_loadu_si128(at + 2);
            __m128i p3 = _mm_loadu_si128(at + 3);
            const __m128i k0 = _mm_cmpeq_epi32(p0, keys);
            const __m128i k1 = _mm_cmpeq_epi32(p1, keys);
            const __m128i k2 = _mm_cmpeq_epi32(p2, keys);
            const __m128i k3 = _mm_cmpeq_epi32(p3, keys);
            const bool anyKey =
                _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(k0, k1), _mm_or_si128(k2, k3))) != 0;
            // The usual cases: sixteen opaque pixels none of which is the
            // key, or sixteen of the key.
            if (!anyKey) {
                const __m128i all = _mm_and_si128(_mm_and_si128(p0, p1), _mm_and_si128(p2, p3));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(all, colours), ones)) ==
                    0xFFFF) {
                    bits |= std::uint64_t{0xFFFF} << (i & 63);
                    continue;
                }
            } else if (_mm_movemask_epi8(
                           _mm_and_si128(_mm_and_si128(k0, k1), _mm_and_si128(k2, k3))) == 0xFFFF) {
                _mm_storeu_si128(at, zero);
                _mm_storeu_si128(at + 1, zero);
                _mm_storeu_si128(at + 2, zero);
                _mm_storeu_si128(at + 3, zero);
                continue;
            }
            if (anyKey) {
                p0 = _mm_andnot_si128(k0, p0);
                p1 = _mm_andnot_si128(k1, p1);
                p2 = _mm_andnot_si128(k2, p2);
                p3 = _mm_andnot_si128(k3, p3);
                _mm_storeu_si128(at, p0);
                _mm_storeu_si128(at + 1, p1);
                _mm_storeu_si128(at + 2, p2);
                _mm_storeu_si128(at + 3, p3);
            }
            // The sixteen alpha bytes side by side, compared with zero at once.
            const __m128i alpha =
                _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(p0, 24), _mm_srli_epi32(p1, 24)),
                                 _mm_packs_epi32(_mm_srli_epi32(p2, 24), _mm_srli_epi32(p3, 24)));
            const unsigned clear =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(alpha, zero)));
            bits |= static_cast<std::uint64_t>(~clear & 0xFFFFu) << (i & 63);
        }
#endif
        for (; i < end; ++i) {
            bits |= KeyPixel(row[i], key) << (i & 63);
        }
        const std::uint64_t span = SpanBits(x & 63, end - x);
        if ((mask[word] & span) != bits) {
            mask[word] = (mask[word] & ~span) | bits;
            changed = true;
        }
        x = end;
    }
    return changed;
}

} // namespace

bool UpdateKeyed(WindowRecord* record, const cairo_rectangle_int_t& area) {
    if (record->Buffer == nullptr) {
        return false;
    }
    const int width = record->Surface.Width;
    const int height = record->Surface.Height;
    int x0 = std::max(0, area.x);
    int y0 = std::max(0, area.y);
    int x1 = std::min(width, area.x + area.width);
    int y1 = std::min(height, area.y + area.height);
    bool changed = false;
    if (!record->SolidMaskValid) {
        // Nothing to compare with: the whole buffer is looked at (keying
        // twice changes nothing) and the outline counts as changed.
        record->SolidMaskWords = (width + 63) / 64;
        record->SolidMask.assign(static_cast<std::size_t>(record->SolidMaskWords) * height, 0);
        record->SolidMaskValid = true;
        x0 = 0;
        y0 = 0;
        x1 = width;
        y1 = height;
        changed = true;
    }
    if (x0 >= x1 || y0 >= y1) {
        return changed;
    }
    cairo_surface_flush(record->Buffer);
    const std::uint32_t key = 0xFF000000u | (GetRValue(record->ColorKey) << 16) |
                              (GetGValue(record->ColorKey) << 8) | GetBValue(record->ColorKey);
    const int stride = cairo_image_surface_get_stride(record->Buffer);
    unsigned char* data = cairo_image_surface_get_data(record->Buffer);
    for (int y = y0; y < y1; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint64_t* mask =
            record->SolidMask.data() + static_cast<std::size_t>(y) * record->SolidMaskWords;
        if (KeyRow(row, x0, x1, key, mask)) {
            changed = true;
        }
    }
    cairo_surface_mark_dirty_rectangle(record->Buffer, x0, y0, x1 - x0, y1 - y0);
    return changed;
}

cairo_region_t* KeyedSolidRegion(WindowRecord* record) {
    std::vector<cairo_rectangle_int_t> runs;
    if (record->SolidMaskValid) {
        const int words = record->SolidMaskWords;
        for (int y = 0; y < record->Surface.Height; ++y) {
            const std::uint64_t* mask =
                record->SolidMask.data() + static_cast<std::size_t>(y) * words;
            int start = -1;
            for (int w = 0; w < words; ++w) {
                const std::uint64_t bits = mask[w];
                if ((bits == 0 && start < 0) || (bits == ~std::uint64_t{0} && start >= 0)) {
                    continue;
                }
                for (int b = 0; b < 64; ++b) {
                    const bool solid = ((bits >> b) & 1) != 0;
                    if (solid && start < 0) {
                        start = w * 64 + b;
                    } else if (!solid && start >= 0) {
                        runs.push_back(cairo_rectangle_int_t{start, y, w * 64 + b - start, 1});
                        start = -1;
                    }
                }
            }
            if (start >= 0) {
                // Bits past the width are never set: a run still open
                // here reaches the right edge.
                runs.push_back(cairo_rectangle_int_t{start, y, words * 64 - start, 1});
            }
        }
    }
    return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

cairo_surface_t* PicturePixels(WindowRecord* record, cairo_surface_t* picture) {
    if (cairo_surface_get_type(picture) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_flush(picture);
        return cairo_surface_reference(picture);
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, record->PictureWidth,
                                                        record->PictureHeight);
    cairo_t* cr = cairo_create(image);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    return image;
}

namespace {

// The picture moved into the X server: drawing it is then a copy there,
// and the launcher keeps no window-sized copy of its own. The image itself
// when the server cannot take it.
cairo_surface_t* HandToServer(WindowRecord* record, cairo_surface_t* image) {
    GdkWindow* gdk = GdkOf(record);
    if (gdk == nullptr) {
        return image;
    }
    cairo_surface_t* server = gdk_window_create_similar_surface(
        gdk, CAIRO_CONTENT_COLOR_ALPHA, cairo_image_surface_get_width(image),
        cairo_image_surface_get_height(image));
    if (cairo_surface_status(server) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(server) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(server);
        return image;
    }
    cairo_t* cr = cairo_create(server);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(server);
    cairo_surface_destroy(image);
    return server;
}

} // namespace

// The per-pixel picture as an uncomposited screen can show it: pixels kept
// by the hard outline at full strength (their colour without the alpha
// premultiplied into it), the others clear; the outline cuts those anyway.
cairo_surface_t* HardOutlinePicture(WindowRecord* record) {
    if (record->HardPicture != nullptr || record->Picture == nullptr) {
        return record->HardPicture;
    }
    cairo_surface_t* picture = PicturePixels(record, record->Picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    cairo_surface_t* hard = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(hard) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        cairo_surface_destroy(hard);
        return nullptr;
    }
    cairo_surface_flush(hard);
    const int inStride = cairo_image_surface_get_stride(picture);
    const int outStride = cairo_image_surface_get_stride(hard);
    const unsigned char* in = cairo_image_surface_get_data(picture);
    unsigned char* out = cairo_image_surface_get_data(hard);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(in + y * inStride);
        auto* dst = reinterpret_cast<std::uint32_t*>(out + y * outStride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            const std::uint32_t a = p >> 24;
            if (a < HARD_OUTLINE_ALPHA) {
                dst[x] = 0;
                continue;
            }
            auto straight = [a](std::uint32_t c) {
                return std::min(255u, (c * 255 + a / 2) / a);
            };
            dst[x] = 0xFF000000u | (straight((p >> 16) & 0xFF) << 16) |
                     (straight((p >> 8) & 0xFF) << 8) | straight(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(hard);
    cairo_surface_destroy(picture);
    record->HardPicture = HandToServer(record, hard);
    return record->HardPicture;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || (record->ExStyle & WS_EX_LAYERED) == 0) {
            return false;
        }
        const bool wasKeyed = record->Layer == LayerMode::ColorKey;
        const COLORREF oldKey = record->ColorKey;
        record->ColorKey = colorKey;
        record->Alpha = (flags & LWA_ALPHA) != 0 ? alpha : 255;
        record->LayerFlags = flags;
        record->Layer = (flags & LWA_COLORKEY) != 0 ? LayerMode::ColorKey : LayerMode::Plain;
        ForgetSolidPixels(record);
        const bool keyed = record->Layer == LayerMode::ColorKey;
        if (wasKeyed && (!keyed || oldKey != colorKey)) {
            // Pixels cleared under the old key no longer hold their colour:
            // the window paints them again.
            record->SolidMaskValid = false;
            InvalidateAll(record, false);
        } else if (keyed && !wasKeyed) {
            record->SolidMaskValid = false;
            UpdateKeyed(record, cairo_rectangle_int_t{0, 0, 0, 0});
        }
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
        return true;
    });
}

bool UpdateLayeredWindow(HWND hwnd, const POINT* screenPosition, const PlatformSurface& picture) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr || (record->ExStyle & WS_EX_LAYERED) == 0 || picture.Width <= 0 ||
            picture.Height <= 0 || picture.Pixels == nullptr) {
            return false;
        }
        cairo_surface_t* copy =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.Width, picture.Height);
        cairo_surface_flush(copy);
        unsigned char* out = cairo_image_surface_get_data(copy);
        const int outStride = cairo_image_surface_get_stride(copy);
        for (int y = 0; y < picture.Height; ++y) {
            std::copy_n(picture.Pixels + y * picture.Stride, picture.Width * 4,
                        out + y * outStride);
        }
        cairo_surface_mark_dirty(copy);
        if (record->Picture != nullptr) {
            cairo_surface_destroy(record->Picture);
        }
        if (record->HardPicture != nullptr) {
            cairo_surface_destroy(record->HardPicture);
            record->HardPicture = nullptr;
        }
        record->Picture = copy;
        record->PictureWidth = picture.Width;
        record->PictureHeight = picture.Height;
        record->Layer = LayerMode::PerPixel;
        // The picture is what is shown from now on: a painted buffer would
        // only take memory.
        ReleaseBuffer(record);
        ForgetSolidPixels(record);
        const int x = screenPosition != nullptr ? screenPosition->x : record->Rect.left;
        const int y = screenPosition != nullptr ? screenPosition->y : record->Rect.top;
        ApplyShapes(record);
        QueueScreenUpdate(record, nullptr);
        SetWindowPos(hwnd, nullptr, x, y, picture.Width, picture.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (WindowRecord* r = FindRecord(hwnd)) {
            // The outline is cut from the pixels while they are at hand (the
            // new size made it be worked out again); then the X server
            // takes them.
            ApplyShapes(r);
            if (r->Picture != nullptr &&
                cairo_surface_get_type(r->Picture) == CAIRO_SURFACE_TYPE_IMAGE) {
                r->Picture = HandToServer(r, r->Picture);
            }
        }
        return true;
    });
}

} // namespace plat
