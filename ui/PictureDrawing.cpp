#include "ui/PictureDrawing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr BOOL BLIT_FAILED = 0;
constexpr BOOL BLIT_DONE = 1;

// Walks every visible destination pixel of a blit and hands op the source
// pixel that lands there. See the header for the validity and sampling rules.
// Overwriting: op's result does not depend on the destination pixel, so a
// row that samples the same source row as the one above is a copy of it.
// rowOp, when given, does a whole unstretched row at once: (first source
// pixel, first destination pixel, pixel count).
template <bool Overwriting = false, typename Op, typename RowOp = std::nullptr_t>
BOOL Blit(HSURFACE dest, const CPicture& picture, int xDest, int yDest, int wDest, int hDest,
          int xSrc, int ySrc, int wSrc, int hSrc, Op op, RowOp rowOp = nullptr) {
    if (dest == nullptr || dest->Pixels == nullptr || picture.IsNull()) {
        return BLIT_FAILED;
    }
    if (wDest < 1 || hDest < 1 || wSrc < 1 || hSrc < 1 || xSrc < 0 || ySrc < 0 ||
        xSrc > picture.GetWidth() - wSrc || ySrc > picture.GetHeight() - hSrc) {
        return BLIT_FAILED;
    }
    using Wide = long long;
    const Wide left = std::max<Wide>({xDest, dest->Clip.left, 0});
    const Wide top = std::max<Wide>({yDest, dest->Clip.top, 0});
    const Wide right = std::min<Wide>({Wide{xDest} + wDest, dest->Clip.right, dest->Width});
    const Wide bottom = std::min<Wide>({Wide{yDest} + hDest, dest->Clip.bottom, dest->Height});
    const int bytes = picture.GetBPP() / 8;
    if (left >= right) {
        return BLIT_DONE;
    }
    // Source column of destination column i is ((2i + 1) * wSrc) / (2 * wDest);
    // stepping the quotient and remainder from one column to the next gives
    // the same column without a division per pixel, which was the largest
    // part of a full repaint of the login window.
    const Wide denominator = Wide{2} * wDest;
    const Wide firstNumerator = (2 * (left - xDest) + 1) * wSrc;
    const Wide stepQuotient = (Wide{2} * wSrc) / denominator;
    const Wide stepRemainder = (Wide{2} * wSrc) % denominator;
    int previousSy = -1;
    const std::uint8_t* previousRow = nullptr;
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 4;
    for (Wide y = top; y < bottom; ++y) {
        const int sy = ySrc + static_cast<int>(((2 * (y - yDest) + 1) * hSrc) / (Wide{2} * hDest));
        std::uint8_t* destination = dest->PixelAt(static_cast<int>(left), static_cast<int>(y));
        if constexpr (Overwriting) {
            // A skin stretched over a window repeats each source row dozens
            // of times; copying the finished row is several times faster
            // than sampling it again.
            if (sy == previousSy) {
                std::memcpy(destination, previousRow, rowBytes);
                continue;
            }
            previousSy = sy;
            previousRow = destination;
        }
        const std::uint8_t* sourceRow = picture.GetPixelAddress(xSrc, sy);
        if constexpr (!std::is_same_v<RowOp, std::nullptr_t>) {
            if (wSrc == wDest) {
                rowOp(sourceRow + (left - xDest) * bytes, destination,
                      static_cast<int>(right - left));
                continue;
            }
        }
        Wide sx = firstNumerator / denominator;
        Wide remainder = firstNumerator % denominator;
        for (Wide x = left; x < right; ++x, destination += 4) {
            op(sourceRow + sx * bytes, destination);
            sx += stepQuotient;
            remainder += stepRemainder;
            if (remainder >= denominator) {
                remainder -= denominator;
                ++sx;
            }
        }
    }
    return BLIT_DONE;
}

inline std::uint8_t Div255(unsigned v) {
    return static_cast<std::uint8_t>((v + 127) / 255);
}

// An opaque picture's pixel mixed into the destination at constant alpha
// ca: (src * ca + dst * (255 - ca) + 127) / 255 per byte, the picture's
// alpha counting as 255.
inline void MixConstant(const std::uint8_t* s, std::uint8_t* d, unsigned ca) {
    const unsigned keep = 255 - ca;
    d[0] = Div255(s[0] * ca + d[0] * keep);
    d[1] = Div255(s[1] * ca + d[1] * keep);
    d[2] = Div255(s[2] * ca + d[2] * keep);
    d[3] = Div255(255 * ca + d[3] * keep);
}

// The same over a row, four pixels at a time where the processor allows:
// the buttons of the login window are drawn this way on every repaint.
void MixConstantRow(const std::uint8_t* s, int bytes, std::uint8_t* d, int count, unsigned ca) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(ca));
    const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - ca));
    const __m128i bias = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    // Sums stay within 16 bits (at most 255 * 255 + 127), and for those
    // t / 255 is exactly (t + 1 + (t >> 8)) >> 8.
    const auto mix = [&](__m128i source, __m128i target) {
        const __m128i t = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(target, keep)), bias);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        std::uint32_t pixels[4];
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t* p = s + (i + k) * bytes;
            pixels[k] =
                0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        }
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        auto* at = reinterpret_cast<__m128i*>(d + i * 4);
        const __m128i target = _mm_loadu_si128(at);
        const __m128i low = mix(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(target, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(target, zero));
        _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) {
        MixConstant(s + i * bytes, d + i * 4, ca);
    }
}

// Pixels of pictures with the alpha flag are stored premultiplied and copied
// as they are; all others are opaque.
void CopyOpaque(const std::uint8_t* s, std::uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 255;
}

void CopyWithAlpha(const std::uint8_t* s, std::uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = s[3];
}

bool IsKey(const std::uint8_t* s) {
    return s[2] == GetRValue(SkinColorKey) && s[1] == GetGValue(SkinColorKey) &&
           s[0] == GetBValue(SkinColorKey);
}

// Each operation is its own type, so every blit loop gets its pixel step
// inlined rather than called through a pointer.
template <bool Overwriting = false, typename OpaqueOp, typename AlphaOp>
BOOL BlitByFormat(HSURFACE dest, const CPicture& picture, int xDest, int yDest, int wDest,
                  int hDest, int xSrc, int ySrc, int wSrc, int hSrc, OpaqueOp opaqueOp,
                  AlphaOp alphaOp) {
    if (picture.HasAlphaChannel()) {
        return Blit<Overwriting>(dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc,
                                 alphaOp);
    }
    return Blit<Overwriting>(dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc,
                             opaqueOp);
}

} // namespace

BOOL DrawPictureAlpha(const CPicture& picture, HSURFACE dest, int xDest, int yDest, int wDest,
                      int hDest, int xSrc, int ySrc, int wSrc, int hSrc, BYTE constantAlpha) {
    const unsigned ca = constantAlpha;
    if (!picture.HasAlphaChannel()) {
        if (ca == 255) {
            return Blit<true>(dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc,
                              CopyOpaque);
        }
        const int bytes = picture.GetBPP() / 8;
        return Blit(
            dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc,
            [ca](const std::uint8_t* s, std::uint8_t* d) { MixConstant(s, d, ca); },
            [ca, bytes](const std::uint8_t* s, std::uint8_t* d, int count) {
                MixConstantRow(s, bytes, d, count, ca);
            });
    }
    return Blit(dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc,
                [ca](const std::uint8_t* s, std::uint8_t* d) {
                    unsigned b = s[0], g = s[1], r = s[2], a = s[3];
                    if (ca == 255) {
                        // Most pixels of a skin are fully clear or fully
                        // opaque, and the sums below leave the destination
                        // as it is for the one and the source for the other.
                        if ((a | r | g | b) == 0) {
                            return;
                        }
                        if (a == 255) {
                            CopyWithAlpha(s, d);
                            return;
                        }
                    } else {
                        b = Div255(b * ca);
                        g = Div255(g * ca);
                        r = Div255(r * ca);
                        a = Div255(a * ca);
                    }
                    const unsigned keep = 255 - a;
                    // Colour above its alpha is not premultiplied data; the
                    // sum is capped rather than wrapped.
                    d[0] = static_cast<std::uint8_t>(std::min(255u, b + Div255(d[0] * keep)));
                    d[1] = static_cast<std::uint8_t>(std::min(255u, g + Div255(d[1] * keep)));
                    d[2] = static_cast<std::uint8_t>(std::min(255u, r + Div255(d[2] * keep)));
                    d[3] = static_cast<std::uint8_t>(std::min(255u, a + Div255(d[3] * keep)));
                });
}

BOOL DrawPictureKeyed(HSURFACE dest, const CPicture& picture, int xDest, int yDest, int wDest,
                      int hDest, int xSrc, int ySrc, int wSrc, int hSrc) {
    const auto opaque = [](const std::uint8_t* s, std::uint8_t* d) {
        if (!IsKey(s)) {
            CopyOpaque(s, d);
        }
    };
    const auto withAlpha = [](const std::uint8_t* s, std::uint8_t* d) {
        if (!IsKey(s)) {
            CopyWithAlpha(s, d);
        }
    };
    return BlitByFormat(dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, opaque,
                        withAlpha);
}

BOOL DrawPictureStretched(HSURFACE dest, const CPicture& picture, int xDest, int yDest, int wDest,
                          int hDest, int xSrc, int ySrc, int wSrc, int hSrc) {
    return BlitByFormat<true>(
        dest, picture, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc,
        [](const std::uint8_t* s, std::uint8_t* d) { CopyOpaque(s, d); },
        [](const std::uint8_t* s, std::uint8_t* d) { CopyWithAlpha(s, d); });
}

BOOL DrawPictureAtOrigin(HSURFACE dest, const CPicture& picture, int w, int h) {
    w = std::min(w, picture.GetWidth());
    h = std::min(h, picture.GetHeight());
    return DrawPictureStretched(dest, picture, 0, 0, w, h, 0, 0, w, h);
}

int ComputeSlicePieces(const RECT& dest, int iw, int ih, const SliceMargins& m,
                       SlicePiece pieces[9]) {
    const int L = dest.left, T = dest.top, R = dest.right, B = dest.bottom;
    const int W = R - L, H = B - T;
    const int ml = m.Left, mt = m.Top, mr = m.Right, mb = m.Bottom;
    const int hs = ml + mr, vs = mt + mb;
    const bool horizontal = SlicesHorizontally(m, iw, W);
    const bool vertical = SlicesVertically(m, ih, H);
    int n = 0;
    const auto add = [&](int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hsrc) {
        pieces[n++] = SlicePiece{xd, yd, wd, hd, xs, ys, ws, hsrc};
    };
    if (horizontal && vertical) {
        add(L, T, ml, mt, 0, 0, ml, mt);
        add(L + ml, T, W - hs, mt, ml, 0, iw - hs, mt);
        add(R - mr, T, mr, mt, iw - mr, 0, mr, mt);
        add(L, T + mt, ml, H - vs, 0, mt, ml, ih - vs);
        add(L + ml, T + mt, W - hs, H - vs, ml, mt, iw - hs, ih - vs);
        add(R - mr, T + mt, mr, H - vs, iw - mr, mt, mr, ih - vs);
        add(L, B - mb, ml, mb, 0, ih - mb, ml, mb);
        add(L + ml, B - mb, W - hs, mb, ml, ih - mb, iw - hs, mb);
        add(R - mr, B - mb, mr, mb, iw - mr, ih - mb, mr, mb);
    } else if (horizontal) {
        add(L, T, ml, H, 0, 0, ml, ih);
        add(L + ml, T, W - hs, H, ml, 0, iw - hs, ih);
        add(R - mr, T, mr, H, iw - mr, 0, mr, ih);
    } else if (vertical) {
        add(L, T, W, mt, 0, 0, iw, mt);
        add(L, T + mt, W, H - vs, 0, mt, iw, ih - vs);
        add(L, B - mb, W, mb, 0, ih - mb, iw, mb);
    } else {
        add(L, T, W, H, 0, 0, iw, ih);
    }
    return n;
}

void DrawPictureSliced(HSURFACE dest, const CPicture& picture, const RECT& destRect,
                       const SliceMargins& margins, SlicePrimitive primitive) {
    if (dest == nullptr || picture.IsNull()) {
        return;
    }
    SlicePiece pieces[9];
    const int count =
        ComputeSlicePieces(destRect, picture.GetWidth(), picture.GetHeight(), margins, pieces);
    for (int i = 0; i < count; ++i) {
        const SlicePiece& p = pieces[i];
        switch (primitive) {
        case SlicePrimitive::Alpha:
            DrawPictureAlpha(picture, dest, p.XDest, p.YDest, p.WDest, p.HDest, p.XSrc, p.YSrc,
                             p.WSrc, p.HSrc, 255);
            break;
        case SlicePrimitive::Keyed:
            DrawPictureKeyed(dest, picture, p.XDest, p.YDest, p.WDest, p.HDest, p.XSrc, p.YSrc,
                             p.WSrc, p.HSrc);
            break;
        case SlicePrimitive::Stretched:
            DrawPictureStretched(dest, picture, p.XDest, p.YDest, p.WDest, p.HDest, p.XSrc, p.YSrc,
                                 p.WSrc, p.HSrc);
            break;
        }
    }
}

void DrawPictureInRect(HSURFACE dest, const CPicture& picture, const RECT& rect, bool stretch,
                       bool useAlpha, BYTE constantAlpha) {
    const int iw = picture.GetWidth();
    const int ih = picture.GetHeight();
    const int h = rect.bottom - rect.top;
    int y = rect.top;
    int dw = rect.right - rect.left;
    int dh = h;
    if (!stretch) {
        dw = iw;
        dh = ih;
        if (ih < h) {
            y = rect.top + (h - ih) / 2;
        }
    }
    if (useAlpha) {
        DrawPictureAlpha(picture, dest, rect.left, y, dw, dh, 0, 0, iw, ih, constantAlpha);
    } else {
        DrawPictureKeyed(dest, picture, rect.left, y, dw, dh, 0, 0, iw, ih);
    }
}
