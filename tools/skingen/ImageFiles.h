// Writing the drawn pictures in exactly the file formats the launcher's
// resources use. Every writer is deterministic: same pixels, same bytes.
#pragma once

#include <cairo.h>
#include <string>

namespace skingen {

// 8-bit RGB without alpha; the surface must be opaque.
bool WriteRgbPng(cairo_surface_t* surface, const std::string& path);
// 8-bit RGBA, straight (not premultiplied) alpha.
bool WriteRgbaPng(cairo_surface_t* surface, const std::string& path);
// Palette of at most 256 entries with a tRNS chunk. Fully transparent pixels
// share entry 0; opaque pixels only use opaque entries, so the art never
// gets holes; soft edges keep their alpha levels. When quantised is given it
// receives the picture as the file holds it.
bool WritePalettePng(cairo_surface_t* surface, const std::string& path,
                     cairo_surface_t** quantised = nullptr);
// Uncompressed 24-bit BMP, bottom-up as the format has it.
bool WriteBmp24(cairo_surface_t* surface, const std::string& path);

} // namespace skingen
