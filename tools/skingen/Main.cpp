// skingen <res folder>: draws every skin picture, the spare bitmap and the
// application icon, and writes the resource bundle's manifest.
#include "Artwork.h"
#include "ImageFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace skingen;

namespace {

// Each output becomes one file line of the manifest.
struct Output {
    std::string Alias; // name inside the bundle
    std::string File;  // relative to the res folder
};

// Takes ownership of surface: it is destroyed whether or not write succeeds, and a failure is
// reported with the path.
bool Emit(cairo_surface_t* surface, const std::string& path,
          const std::function<bool(cairo_surface_t*, const std::string&)>& write) {
    const bool ok = write(surface, path);
    cairo_surface_destroy(surface);
    if (!ok) {
        std::fprintf(stderr, "skingen: cannot write %s\n", path.c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Exit codes are 2 for wrong usage, 1 when any file failed, and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <res folder>\n");
        return 2;
    }
    const std::filesystem::path res = argv[1];
    // create_directories does nothing for folders that already exist and throws on failure.
    for (const char* sub : {"png", "bitmap", "icon"}) {
        std::filesystem::create_directories(res / sub);
    }
    std::vector<Output> outputs;
    bool ok = true;
    // Writes png/<id>.png as RGB, or as RGBA when alpha is true, and records it in the manifest
    // even when the write fails. The RGB writer refuses any picture with a non-opaque pixel.
    const auto png = [&](int id, cairo_surface_t* s, bool alpha = false) {
        const std::string file = "png/" + std::to_string(id) + ".png";
        ok &= Emit(s, (res / file).string(), alpha ? WriteRgbaPng : WriteRgbPng);
        outputs.push_back({"PNG/" + std::to_string(id), file});
    };

    // backdrop receives the backdrop as the palette file holds it, not the drawn art, so button
    // faces taken from it match the pixels shown around them. It is set even if the file cannot be
    // written.
    cairo_surface_t* backdrop = nullptr;
    {
        const std::string file = "png/170.png";
        cairo_surface_t* art = DrawBackdrop();
        ok &= WritePalettePng(art, (res / file).string(), &backdrop);
        cairo_surface_destroy(art);
        outputs.push_back({"PNG/170", file});
    }

    png(183, DrawSolid(29, 30, 1.0, 128 / 255.0, 1.0));
    png(184, DrawTitleGlyphButton(27, 27, Glyph::HideToTray, Face::Normal, false));
    png(185, DrawTitleGlyphButton(27, 27, Glyph::HideToTray, Face::Hover, false));
    png(186, DrawTitleGlyphButton(28, 27, Glyph::Close, Face::Normal, false));
    png(187, DrawTitleGlyphButton(28, 27, Glyph::Close, Face::Hover, false));
    // Button positions are rectangles on the backdrop; pictures drawn with a null backdrop get a
    // plain panel instead.
    png(188, DrawRoundButton(backdrop, 978, 116, 33, 32, true, Face::Normal, false));
    png(189, DrawRoundButton(backdrop, 978, 116, 33, 32, true, Face::Hover, false));
    png(190, DrawPlateButton(backdrop, 759, 152, 106, 41, "游戏论坛", Face::Normal));
    png(191, DrawPlateButton(backdrop, 759, 152, 106, 41, "游戏论坛", Face::Hover));
    // Pictures drawn with withAlpha go through the RGBA writer; the others must come out opaque.
    png(192, DrawRoundButton(backdrop, 948, 122, 23, 23, false, Face::Normal, true), true);
    png(193, DrawRoundButton(backdrop, 948, 122, 23, 23, false, Face::Hover, false));
    png(194, DrawPlateButton(backdrop, 360, 152, 106, 41, "官方网站", Face::Normal));
    png(195, DrawPlateButton(backdrop, 360, 152, 106, 41, "官方网站", Face::Hover));
    png(196, DrawPlateButton(nullptr, 0, 0, 127, 43, "领取新手卡", Face::Normal));
    png(197, DrawPlateButton(nullptr, 0, 0, 127, 43, "领取新手卡", Face::Hover));
    png(198, DrawPlateButton(backdrop, 481, 152, 106, 41, "充值中心", Face::Normal));
    png(199, DrawPlateButton(backdrop, 481, 152, 106, 41, "充值中心", Face::Hover));
    png(200, DrawPlateButton(backdrop, 877, 152, 106, 41, "客服中心", Face::Normal));
    png(201, DrawPlateButton(backdrop, 877, 152, 106, 41, "客服中心", Face::Hover));
    png(202, DrawTitleTextButton(38, 18, 5, "论坛", Face::Normal));
    png(203, DrawTitleTextButton(38, 18, 5, "论坛", Face::Hover));
    png(204, DrawGameIcon(25, 25, 3));
    png(205, DrawTitleGlyphButton(27, 27, Glyph::Restore, Face::Normal, false));
    png(206, DrawTitleGlyphButton(27, 27, Glyph::Restore, Face::Hover, true), true);
    png(207, DrawTitleGlyphButton(28, 27, Glyph::Minimise, Face::Normal, false));
    png(208, DrawTitleGlyphButton(28, 27, Glyph::Minimise, Face::Hover, false));
    png(209, DrawTitleGlyphButton(27, 27, Glyph::Maximise, Face::Normal, false));
    png(210, DrawTitleGlyphButton(27, 27, Glyph::Maximise, Face::Hover, false));
    png(211, DrawTitleTextButton(38, 18, 5, "官网", Face::Normal));
    png(212, DrawTitleTextButton(38, 18, 5, "官网", Face::Hover));
    png(213, DrawTitleTextButton(38, 18, 5, "充值", Face::Normal));
    png(214, DrawTitleTextButton(38, 18, 5, "充值", Face::Hover));
    png(215, DrawTitleTextButton(38, 18, 5, "客服", Face::Normal));
    png(216, DrawTitleTextButton(38, 18, 5, "客服", Face::Hover));
    png(217, DrawTitleTextButton(38, 18, 5, "设置", Face::Normal));
    png(218, DrawTitleTextButton(38, 18, 5, "设置", Face::Hover));
    png(219, DrawTitleBar(1500, 27));
    png(221, DrawPlateButton(nullptr, 0, 0, 134, 48, "游戏攻略", Face::Normal));
    png(222, DrawPlateButton(nullptr, 0, 0, 134, 48, "游戏攻略", Face::Hover));
    png(223, DrawFrameLine(1, 102));
    png(224, DrawFrameLine(102, 1));
    // Released only after the last picture that reads it.
    cairo_surface_destroy(backdrop);

    // The frame tile goes out as a 24-bit BMP under BITMAP/220.
    ok &= Emit(DrawFrameTile(29, 30), (res / "bitmap/220.bmp").string(), WriteBmp24);
    outputs.push_back({"BITMAP/220", "bitmap/220.bmp"});

    // One RGBA picture per icon size, each listed under ICON/151/<size>.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string file = "icon/151-" + std::to_string(size) + ".png";
        ok &= Emit(DrawAppIcon(size), (res / file).string(), WriteRgbaPng);
        outputs.push_back({"ICON/151/" + std::to_string(size), file});
    }
    // These entries name menu and string files that this program does not write; they are listed
    // so the manifest covers every resource.
    outputs.push_back({"MENU/149", "menus/149.menu"});
    outputs.push_back({"MENU/156", "menus/156.menu"});
    outputs.push_back({"STRING/table", "strings/strings.table"});

    // Binary mode keeps the line ends exactly as written.
    std::ofstream xml(res / "resources.gresource.xml", std::ios::binary);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- Written by tools/skingen; lists every resource of the executable. -->\n"
           "<gresources>\n  <gresource prefix=\"/kelvo\">\n";
    for (const Output& o : outputs) {
        xml << "    <file alias=\"" << o.Alias << "\">" << o.File << "</file>\n";
    }
    xml << "  </gresource>\n</gresources>\n";
    // The stream's state after the last write tells whether the manifest was written, and a
    // failure anywhere gives exit code 1.
    ok &= static_cast<bool>(xml);
    return ok ? 0 : 1;
}
