// Resources come from the program's own .rc (res/win32/generate-rc.sh):
// pictures as type "PNG", bitmaps as RT_BITMAP (without the file header,
// which the BMP reader does without), icons as RT_GROUP_ICON over PNG
// images, and the menu and string texts as "MENUTEXT" and "STRINGS" beside
// the native MENU and STRINGTABLE that LoadMenuW and LoadStringW read.
#include "platform/Resources.h"
#include "platform/win32/Win32.h"

#include <algorithm>

namespace plat {
namespace {

constexpr WORD STRING_TABLE_ID = 1;

// Resource memory is part of the loaded image and lives as long as the
// module, which is what ResourceData promises.
ResourceData Lookup(HINSTANCE module, const wchar_t* type, const wchar_t* name) {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return {};
    }
    ResourceData data;
    data.Data = static_cast<const std::uint8_t*>(bytes);
    data.Size = SizeofResource(module, found);
    return data;
}

// A null handle means this program, as for the Windows calls themselves.
HINSTANCE Module(HINSTANCE module) {
    return module != nullptr ? module : GetModuleHandleW(nullptr);
}

#pragma pack(push, 2)
struct GroupIconHeader {
    WORD Reserved;
    WORD Type;
    WORD Count;
};
struct GroupIconEntry {
    BYTE Width;
    BYTE Height;
    BYTE Colours;
    BYTE Reserved;
    WORD Planes;
    WORD BitCount;
    DWORD Bytes;
    WORD Id;
};
#pragma pack(pop)

struct IconImage {
    int Side;
    ResourceData Data;
};

std::vector<IconImage> IconImages(HINSTANCE module, WORD id) {
    std::vector<IconImage> images;
    const ResourceData group = Lookup(module, RT_GROUP_ICON, MAKEINTRESOURCEW(id));
    if (!group.Found() || group.Size < sizeof(GroupIconHeader)) {
        return images;
    }
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.Data);
    const std::size_t count = std::min<std::size_t>(
        header->Count, (group.Size - sizeof(GroupIconHeader)) / sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const ResourceData image = Lookup(module, RT_ICON, MAKEINTRESOURCEW(entries[i].Id));
        if (image.Found()) {
            // A side of 256 is stored as 0.
            images.push_back({entries[i].Width == 0 ? 256 : entries[i].Width, image});
        }
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const IconImage& a, const IconImage& b) { return a.Side < b.Side; });
    return images;
}

} // namespace

ResourceData FindResourceData(HINSTANCE module, ResourceType type, WORD id) {
    module = Module(module);
    switch (type) {
    case ResourceType::Png:
        return Lookup(module, L"PNG", MAKEINTRESOURCEW(id));
    case ResourceType::Bitmap:
        return Lookup(module, RT_BITMAP, MAKEINTRESOURCEW(id));
    case ResourceType::Menu:
        return Lookup(module, L"MENUTEXT", MAKEINTRESOURCEW(id));
    case ResourceType::Icon: {
        const std::vector<IconImage> images = IconImages(module, id);
        return images.empty() ? ResourceData{} : images.back().Data;
    }
    }
    return {};
}

std::vector<ResourceData> FindIconImages(HINSTANCE module, WORD id) {
    std::vector<ResourceData> images;
    for (const IconImage& image : IconImages(Module(module), id)) {
        images.push_back(image.Data);
    }
    return images;
}

ResourceData FindStringTable(HINSTANCE module) {
    return Lookup(Module(module), L"STRINGS", MAKEINTRESOURCEW(STRING_TABLE_ID));
}

} // namespace plat
