// Resources live in a GResource bundle that res/ compiles into the
// executable. Paths inside the bundle: /kelvo/<TYPE>/<id>, icon images as
// /kelvo/ICON/<id>/<size>, the string table as /kelvo/STRING/table.
#include "platform/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <gio/gio.h>
#include <map>
#include <mutex>
#include <string>

extern "C" GResource* kelvo_res_get_resource(void);
extern "C" void kelvo_res_register_resource(void);

namespace plat {
namespace {

// The generated bundle only exists once registered; registering also makes
// it visible to GIO's own resource:// lookups.
GResource* Bundle() {
    static std::once_flag once;
    std::call_once(once, kelvo_res_register_resource);
    return kelvo_res_get_resource();
}

// Looked-up bytes are kept for the process so the pointers handed out stay
// valid even if the bundle were ever stored compressed.
ResourceData Lookup(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, GBytes*> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(path);
    if (it == cache.end()) {
        GResource* bundle = Bundle();
        GBytes* bytes = bundle == nullptr
                            ? nullptr
                            : g_resource_lookup_data(bundle, path.c_str(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        it = cache.emplace(path, bytes).first;
    }
    ResourceData data;
    if (it->second != nullptr) {
        gsize size = 0;
        data.Data = static_cast<const std::uint8_t*>(g_bytes_get_data(it->second, &size));
        data.Size = size;
        if (data.Data == nullptr) {
            data.Size = 0;
        }
    }
    return data;
}

std::vector<int> IconSizes(WORD id) {
    std::vector<int> sizes;
    GResource* bundle = Bundle();
    if (bundle == nullptr) {
        return sizes;
    }
    const std::string folder = "/kelvo/ICON/" + std::to_string(id) + "/";
    gchar** names = g_resource_enumerate_children(bundle, folder.c_str(),
                                                  G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (names == nullptr) {
        return sizes;
    }
    for (gchar** name = names; *name != nullptr; ++name) {
        const int size = std::atoi(*name);
        if (size > 0) {
            sizes.push_back(size);
        }
    }
    g_strfreev(names);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

} // namespace

ResourceData FindResourceData(HINSTANCE, ResourceType type, WORD id) {
    switch (type) {
    case ResourceType::Png:
        return Lookup("/kelvo/PNG/" + std::to_string(id));
    case ResourceType::Bitmap:
        return Lookup("/kelvo/BITMAP/" + std::to_string(id));
    case ResourceType::Menu:
        return Lookup("/kelvo/MENU/" + std::to_string(id));
    case ResourceType::Icon: {
        const std::vector<int> sizes = IconSizes(id);
        if (sizes.empty()) {
            return {};
        }
        return Lookup("/kelvo/ICON/" + std::to_string(id) + "/" + std::to_string(sizes.back()));
    }
    }
    return {};
}

std::vector<ResourceData> FindIconImages(HINSTANCE, WORD id) {
    std::vector<ResourceData> images;
    for (const int size : IconSizes(id)) {
        const ResourceData data =
            Lookup("/kelvo/ICON/" + std::to_string(id) + "/" + std::to_string(size));
        if (data.Found()) {
            images.push_back(data);
        }
    }
    return images;
}

ResourceData FindStringTable(HINSTANCE) {
    return Lookup("/kelvo/STRING/table");
}

} // namespace plat
