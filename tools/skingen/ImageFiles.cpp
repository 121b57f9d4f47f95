/*
 * Turns cairo ARGB32 surfaces into RGB, RGBA and palette PNG files through libpng, and into 24-bit
 * BMP files built byte by byte. Every writer first reads the surface through ReadPixels into
 * straight-alpha pixels. The direct PNG writers then pack rows through a per-pixel callback and
 * hand them to WritePng, which owns the libpng and file handles. The palette writer splits pixels
 * into transparent, soft and opaque classes and builds a separate palette for the soft and the
 * opaque ones with BuildPalette. It then dithers each class only within its own entries, and can
 * hand back a surface rebuilt from the chosen entries. No writer keeps state between calls.
 */
#include "ImageFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <png.h>
#include <vector>

namespace skingen {
namespace {

// Straight (not premultiplied) 8-bit channels; when ReadPixels fills a pixel with A of 0, its
// colour channels are 0 too.
struct Rgba {
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
};

// Straight-alpha pixels of a cairo ARGB32 surface, top row first.
std::vector<Rgba> ReadPixels(cairo_surface_t* surface, int& width, int& height) {
    // Flushing makes pending drawing reach the pixel data before it is read directly. Each pixel
    // is read as a native 32-bit word, so alpha is always the top byte whatever the byte order.
    cairo_surface_flush(surface);
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<Rgba> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            Rgba& out = pixels[static_cast<std::size_t>(y) * width + x];
            out.A = static_cast<std::uint8_t>(p >> 24);
            // Undoes cairo's premultiplication with rounding; for A = 128 and a stored 64, (64*255
            // + 64) / 128 = 128. The min caps any channel larger than its alpha at 255.
            const auto unpremultiply = [&](std::uint32_t c) {
                return out.A == 0 ? std::uint8_t{0}
                                  : static_cast<std::uint8_t>(std::min<std::uint32_t>(
                                        255, (c * 255 + out.A / 2) / out.A));
            };
            out.R = unpremultiply((p >> 16) & 0xFF);
            out.G = unpremultiply((p >> 8) & 0xFF);
            out.B = unpremultiply(p & 0xFF);
        }
    }
    return pixels;
}

// Owns the output file and libpng's write and info structs, so every early return in WritePng
// releases them.
struct PngFile {
    FILE* File = nullptr;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~PngFile() {
        if (Png != nullptr) {
            png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
        }
        if (File != nullptr) {
            std::fclose(File);
        }
    }
};

// Writes rows of the given colour type; palette data is set by the caller
// through prepare before the header goes out.
template <typename Prepare>
bool WritePng(const std::string& path, int width, int height, int colorType,
              const std::vector<std::vector<png_byte>>& rows, Prepare prepare) {
    // Each failure before the first row returns false, and PngFile releases whatever was already
    // made.
    PngFile f;
    f.File = std::fopen(path.c_str(), "wb");
    if (f.File == nullptr) {
        return false;
    }
    f.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (f.Png == nullptr) {
        return false;
    }
    f.Info = png_create_info_struct(f.Png);
    if (f.Info == nullptr) {
        return false;
    }
    // libpng reports errors by jumping back here, which turns any failure during writing into a
    // false result.
    if (setjmp(png_jmpbuf(f.Png))) {
        return false;
    }
    png_init_io(f.Png, f.File);
    png_set_compression_level(f.Png, 9);
    png_set_IHDR(f.Png, f.Info, width, height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // prepare runs after the header is set and before png_write_info, the point where PLTE and
    // tRNS must already be in place.
    prepare(f.Png, f.Info);
    png_write_info(f.Png, f.Info);
    // rows must hold height rows, each packed for colorType at 8 bits per sample.
    for (const auto& row : rows) {
        png_write_row(f.Png, row.data());
    }
    png_write_end(f.Png, nullptr);
    // The last bytes only reach the disk on close; a full disk shows there.
    FILE* file = f.File;
    // Clearing File stops the destructor closing it a second time, so fclose's result can be
    // returned.
    f.File = nullptr;
    return std::fclose(file) == 0;
}

// ---- palette quantisation -------------------------------------------------

using Vec4 = std::array<double, 4>; // premultiplied R, G, B, A in 0..255

// Scales colour by alpha and keeps alpha on 0..255, so fully transparent colours of any hue land
// on the same point.
Vec4 Premultiplied(const Rgba& c) {
    const double a = c.A / 255.0;
    return {c.R * a, c.G * a, c.B * a, static_cast<double>(c.A)};
}

// Squared Euclidean distance over all four premultiplied channels; it is only compared, so no root
// is taken.
double Distance(const Vec4& a, const Vec4& b) {
    double d = 0;
    for (int i = 0; i < 4; ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return d;
}

// A distinct colour and the number of pixels that have it.
struct Weighted {
    Vec4 Value;
    double Count;
};

// Median cut that always splits the box with the largest summed squared
// error, followed by a few k-means rounds; deterministic throughout.
std::vector<Vec4> BuildPalette(std::vector<Weighted> colours, int size) {
    std::vector<Vec4> palette;
    // No colours or no room gives an empty palette. Otherwise the result has between one and size
    // entries, fewer when no box can be split further.
    if (colours.empty() || size <= 0) {
        return palette;
    }
    // A box is a range of colours; Error is its count-weighted squared spread summed over the
    // channels, and Axis is the channel with the largest spread, ties going to the lower channel.
    struct Box {
        std::size_t Begin, End;
        double Error;
        int Axis;
    };
    const auto measure = [&](std::size_t begin, std::size_t end) {
        Box box{begin, end, 0, 0};
        Vec4 mean{};
        double total = 0;
        for (std::size_t i = begin; i < end; ++i) {
            for (int k = 0; k < 4; ++k) {
                mean[k] += colours[i].Value[k] * colours[i].Count;
            }
            total += colours[i].Count;
        }
        for (auto& m : mean) {
            m /= total;
        }
        Vec4 spread{};
        for (std::size_t i = begin; i < end; ++i) {
            for (int k = 0; k < 4; ++k) {
                const double d = colours[i].Value[k] - mean[k];
                spread[k] += d * d * colours[i].Count;
            }
        }
        for (int k = 0; k < 4; ++k) {
            box.Error += spread[k];
            if (spread[k] > spread[box.Axis]) {
                box.Axis = k;
            }
        }
        return box;
    };
    // Starts with one box holding all colours and keeps splitting the box of largest error until
    // there are size boxes.
    std::vector<Box> boxes{measure(0, colours.size())};
    while (static_cast<int>(boxes.size()) < size) {
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box& a, const Box& b) { return a.Error < b.Error; });
        // A box with one colour or no spread cannot be split; since it is the worst, no other box
        // can be split either, so the loop ends.
        if (worst->End - worst->Begin < 2 || worst->Error <= 0) {
            break;
        }
        const Box box = *worst;
        // Sorting by the split axis, with ties broken by the whole value, gives the same order
        // every run even though std::sort is not stable.
        std::sort(colours.begin() + box.Begin, colours.begin() + box.End,
                  [&](const Weighted& a, const Weighted& b) {
                      if (a.Value[box.Axis] != b.Value[box.Axis]) {
                          return a.Value[box.Axis] < b.Value[box.Axis];
                      }
                      return a.Value < b.Value;
                  });
        double total = 0;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            total += colours[i].Count;
        }
        // Splits where the running pixel count first reaches half. split always lands between
        // Begin + 1 and End - 1, so both halves are non-empty. Counts 1, 1, 6 give running totals
        // 1 and then 2, and the split falls before the 6.
        double running = 0;
        std::size_t split = box.Begin + 1;
        for (std::size_t i = box.Begin; i < box.End - 1; ++i) {
            running += colours[i].Count;
            split = i + 1;
            if (running >= total / 2) {
                break;
            }
        }
        *worst = measure(box.Begin, split);
        boxes.push_back(measure(split, box.End));
    }
    // Each box's weighted mean becomes a starting palette entry.
    for (const Box& box : boxes) {
        Vec4 mean{};
        double total = 0;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            for (int k = 0; k < 4; ++k) {
                mean[k] += colours[i].Value[k] * colours[i].Count;
            }
            total += colours[i].Count;
        }
        for (auto& m : mean) {
            m /= total;
        }
        palette.push_back(mean);
    }
    // Six k-means rounds. Each colour joins its nearest entry, the lower index winning ties, and
    // every entry moves to the weighted mean of its members. An entry left with no members keeps
    // its value.
    for (int round = 0; round < 6; ++round) {
        std::vector<Vec4> sums(palette.size(), Vec4{});
        std::vector<double> counts(palette.size(), 0);
        for (const Weighted& c : colours) {
            std::size_t best = 0;
            double bestDistance = Distance(c.Value, palette[0]);
            for (std::size_t p = 1; p < palette.size(); ++p) {
                const double d = Distance(c.Value, palette[p]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = p;
                }
            }
            for (int k = 0; k < 4; ++k) {
                sums[best][k] += c.Value[k] * c.Count;
            }
            counts[best] += c.Count;
        }
        for (std::size_t p = 0; p < palette.size(); ++p) {
            if (counts[p] > 0) {
                for (int k = 0; k < 4; ++k) {
                    palette[p][k] = sums[p][k] / counts[p];
                }
            }
        }
    }
    return palette;
}

// Palette entry as stored in the file, and its premultiplied value for
// matching, so the dither works with what a decoder will really see.
struct Entry {
    Rgba Stored;
    Vec4 Value;
};

// Turns a palette value into file bytes. Opaque entries get alpha 255; soft ones get alpha rounded
// into 1..254, which keeps them apart from entry 0 and from opaque entries. Channels are divided
// by that alpha: v = {64, 32, 0, 128} stores {128, 64, 0, 128}, whose premultiplied Value has red
// 128*128/255 ≈ 64.25, the figure the dither matches against.
Entry MakeEntry(const Vec4& v, bool opaque) {
    Entry e;
    const double a = opaque ? 255.0 : std::clamp(std::round(v[3]), 1.0, 254.0);
    const auto channel = [&](double c) {
        return static_cast<std::uint8_t>(std::clamp(std::round(c * 255.0 / a), 0.0, 255.0));
    };
    e.Stored = {channel(v[0]), channel(v[1]), channel(v[2]), static_cast<std::uint8_t>(a)};
    e.Value = Premultiplied(e.Stored);
    return e;
}

// A true-colour PNG of the surface; put appends one pixel's bytes to its row
// and may refuse the pixel, in which case nothing is written.
template <typename Put>
bool WriteDirectPng(cairo_surface_t* surface, const std::string& path, int colorType, Put put) {
    // Rows are built in full before any file is opened, so a refused pixel leaves no file behind.
    int width = 0, height = 0;
    const std::vector<Rgba> pixels = ReadPixels(surface, width, height);
    std::vector<std::vector<png_byte>> rows(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!put(pixels[static_cast<std::size_t>(y) * width + x], x, y, rows[y])) {
                return false;
            }
        }
    }
    return WritePng(path, width, height, colorType, rows, [](png_structp, png_infop) {});
}

} // namespace

// Any pixel with alpha below 255 is reported with its position on stderr and fails the write.
bool WriteRgbPng(cairo_surface_t* surface, const std::string& path) {
    return WriteDirectPng(surface, path, PNG_COLOR_TYPE_RGB,
                          [&](const Rgba& p, int x, int y, std::vector<png_byte>& row) {
                              if (p.A != 255) {
                                  std::fprintf(stderr, "%s: pixel (%d, %d) is not opaque\n",
                                               path.c_str(), x, y);
                                  return false;
                              }
                              row.insert(row.end(), {p.R, p.G, p.B});
                              return true;
                          });
}

bool WriteRgbaPng(cairo_surface_t* surface, const std::string& path) {
    return WriteDirectPng(surface, path, PNG_COLOR_TYPE_RGB_ALPHA,
                          [](const Rgba& p, int, int, std::vector<png_byte>& row) {
                              // Invisible pixels carry no colour, which keeps the files stable.
                              if (p.A == 0) {
                                  row.insert(row.end(), {0, 0, 0, 0});
                              } else {
                                  row.insert(row.end(), {p.R, p.G, p.B, p.A});
                              }
                              return true;
                          });
}

bool WritePalettePng(cairo_surface_t* surface, const std::string& path,
                     cairo_surface_t** quantised) {
    int width = 0, height = 0;
    const std::vector<Rgba> pixels = ReadPixels(surface, width, height);

    // Colours are counted separately for opaque and partly transparent pixels. Fully transparent
    // pixels are not counted, because they all go to entry 0. std::map keeps the keys in order, so
    // the palettes come out the same each run.
    std::map<std::array<std::uint8_t, 4>, double> opaqueHistogram;
    std::map<std::array<std::uint8_t, 4>, double> softHistogram;
    double opaqueCount = 0, softCount = 0;
    for (const Rgba& p : pixels) {
        if (p.A == 255) {
            opaqueHistogram[{p.R, p.G, p.B, p.A}] += 1;
            opaqueCount += 1;
        } else if (p.A != 0) {
            softHistogram[{p.R, p.G, p.B, p.A}] += 1;
            softCount += 1;
        }
    }
    // Entry 0 is full transparency; the rest is shared by the soft and the
    // opaque pixels by the square root of their numbers, within bounds that
    // keep both gradients smooth.
    int softSize = 0;
    // For softCount 100 and opaqueCount 10000 the share is 10 / 110, and 255 times that rounds to
    // 23, inside 16..112. It is then cut to the number of distinct soft colours, so soft pixels,
    // when present, get at least one entry.
    if (softCount > 0) {
        const double share = std::sqrt(softCount) / (std::sqrt(softCount) + std::sqrt(opaqueCount));
        softSize = std::clamp(static_cast<int>(std::lround(255 * share)), 16, 112);
        softSize = std::min<int>(softSize, static_cast<int>(softHistogram.size()));
    }
    // Together with entry 0, the palette stays at most 256 entries.
    const int opaqueSize = std::min<int>(255 - softSize, static_cast<int>(opaqueHistogram.size()));

    const auto toWeighted = [](const std::map<std::array<std::uint8_t, 4>, double>& histogram) {
        std::vector<Weighted> colours;
        colours.reserve(histogram.size());
        for (const auto& [key, count] : histogram) {
            colours.push_back({Premultiplied({key[0], key[1], key[2], key[3]}), count});
        }
        return colours;
    };
    // MakeEntry would clamp a soft alpha up to 1, so entry 0 is set to all zeros by hand.
    std::vector<Entry> entries{MakeEntry({0, 0, 0, 0}, false)};
    entries[0].Stored = {0, 0, 0, 0};
    entries[0].Value = {0, 0, 0, 0};
    for (const Vec4& v : BuildPalette(toWeighted(softHistogram), softSize)) {
        entries.push_back(MakeEntry(v, false));
    }
    // Entries below firstOpaque are transparent or soft, and those from it on are opaque; the
    // dither and the tRNS chunk both rely on this order.
    const std::size_t firstOpaque = entries.size();
    for (const Vec4& v : BuildPalette(toWeighted(opaqueHistogram), opaqueSize)) {
        entries.push_back(MakeEntry(v, true));
    }

    // Floyd-Steinberg within each class: error only flows to neighbours of
    // the same class, so edges keep their shape and opaque art stays opaque.
    std::vector<Vec4> error(pixels.size(), Vec4{});
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(width, 0));
    const auto classOf = [](const Rgba& p) {
        return p.A == 0 ? 0 : (p.A == 255 ? 2 : 1);
    };
    // Only 80% of each pixel's error is passed on.
    constexpr double STRENGTH = 0.8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const int cls = classOf(pixels[i]);
            // Transparent pixels keep index 0, which rows was filled with.
            if (cls == 0) {
                continue;
            }
            // Error gathered from earlier neighbours is added to the pixel's premultiplied value
            // before matching.
            Vec4 want = Premultiplied(pixels[i]);
            for (int k = 0; k < 4; ++k) {
                want[k] += error[i][k];
            }
            // Opaque pixels drop any alpha error, so they are matched at alpha 255 like the opaque
            // entries.
            if (cls == 2) {
                want[3] = 255;
            }
            // Each class searches only its own range. That range is non-empty whenever a pixel of
            // the class exists, since a non-empty histogram yields at least one entry.
            const std::size_t begin = cls == 2 ? firstOpaque : 1;
            const std::size_t end = cls == 2 ? entries.size() : firstOpaque;
            std::size_t best = begin;
            double bestDistance = Distance(want, entries[begin].Value);
            for (std::size_t e = begin + 1; e < end; ++e) {
                const double d = Distance(want, entries[e].Value);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = e;
                }
            }
            rows[y][x] = static_cast<png_byte>(best);
            Vec4 diff;
            for (int k = 0; k < 4; ++k) {
                diff[k] = (want[k] - entries[best].Value[k]) * STRENGTH;
            }
            // Error goes right and to the row below with weights of 7, 3, 5 and 1 sixteenths. dy
            // is never negative, so only the bottom edge needs checking, and neighbours of another
            // class get nothing.
            const auto spread = [&](int dx, int dy, double weight) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= width || ny >= height) {
                    return;
                }
                const std::size_t n = static_cast<std::size_t>(ny) * width + nx;
                if (classOf(pixels[n]) != cls) {
                    return;
                }
                for (int k = 0; k < 4; ++k) {
                    error[n][k] += diff[k] * weight;
                }
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    }

    // The rebuilt surface belongs to the caller and is premultiplied again from the stored bytes
    // with rounding, so it shows the colours the file holds. It is made before the file is
    // written, so it is set even when writing fails.
    if (quantised != nullptr) {
        *quantised = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        unsigned char* data = cairo_image_surface_get_data(*quantised);
        const int stride = cairo_image_surface_get_stride(*quantised);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < width; ++x) {
                const Rgba& e = entries[rows[y][x]].Stored;
                const auto pm = [&](std::uint32_t c) {
                    return (c * e.A + 127) / 255;
                };
                row[x] = (std::uint32_t{e.A} << 24) | (pm(e.R) << 16) | (pm(e.G) << 8) | pm(e.B);
            }
        }
        cairo_surface_mark_dirty(*quantised);
    }

    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    // Every entry goes into PLTE, but alphas only cover entries before firstOpaque. PNG treats
    // entries past the tRNS list as opaque, so the opaque entries need no alpha bytes.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        colours.push_back({entries[e].Stored.R, entries[e].Stored.G, entries[e].Stored.B});
        if (e < firstOpaque) {
            alphas.push_back(entries[e].Stored.A);
        }
    }
    return WritePng(
        path, width, height, PNG_COLOR_TYPE_PALETTE, rows, [&](png_structp png, png_infop info) {
            png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        });
}

// Alpha is dropped and colours are written as stored, each row as B, G, R bytes padded to a
// multiple of four. For width 29 a row is 87 bytes rounded up to 88, so a 29-by-30 picture has
// 2640 pixel bytes.
bool WriteBmp24(cairo_surface_t* surface, const std::string& path) {
    int width = 0, height = 0;
    const std::vector<Rgba> pixels = ReadPixels(surface, width, height);
    const int rowSize = (width * 3 + 3) & ~3;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowSize) * height;
    std::vector<std::uint8_t> file;
    const auto put16 = [&](std::uint32_t v) {
        file.push_back(v & 0xFF);
        file.push_back((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // A 14-byte file header followed by a 40-byte info header, all fields little-endian.
    file.push_back('B');
    file.push_back('M');
    // Whole file size, then a reserved zero, then the offset where the pixels start.
    put32(14 + 40 + imageSize);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height)); // positive: bottom row first
    put16(1);
    put16(24);
    put32(0); // BI_RGB
    put32(imageSize);
    put32(2835); // 72 dpi
    put32(2835);
    // Zero for both colour counts, since no palette is stored.
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[static_cast<std::size_t>(y) * width + x];
            file.insert(file.end(), {p.B, p.G, p.R});
        }
        file.resize(file.size() + (rowSize - width * 3), 0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // The file is built in memory and written in one call; the result fails if the write falls
    // short or the close fails.
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace skingen
