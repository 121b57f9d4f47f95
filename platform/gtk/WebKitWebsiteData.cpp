// The web context every view shares, with website data that persists under
// the launcher's data folder: cookies in an SQLite file, local storage and
// the rest of the site data in "data/", the cache in "cache/".
#include "platform/TextCodec.h"
#include "platform/gtk/WebKitInternals.h"

#include <memory>

namespace plat::gtkbackend {
namespace {

std::string WebsiteFolder; // UTF-8, ends with '/'; empty: memory only
WebKitWebContext* Context = nullptr;

void RefuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // Nothing the pages offer is saved behind the player's back.
    webkit_download_cancel(download);
}

} // namespace

WebKitWebContext* SharedWebContext() {
    if (Context) {
        return Context;
    }
    WebKitWebsiteDataManager* manager = nullptr;
    if (!WebsiteFolder.empty() && g_mkdir_with_parents(WebsiteFolder.c_str(), 0700) == 0) {
        const std::string data = WebsiteFolder + "data";
        const std::string cache = WebsiteFolder + "cache";
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                  "base-cache-directory", cache.c_str(), nullptr);
    } else {
        manager = webkit_website_data_manager_new_ephemeral();
    }
    Context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_cache_model(Context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    if (!webkit_website_data_manager_is_ephemeral(manager)) {
        const std::string cookies = WebsiteFolder + "cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    g_object_unref(manager); // the context keeps it
    g_signal_connect(Context, "download-started", G_CALLBACK(RefuseDownload), nullptr);
    return Context;
}

} // namespace plat::gtkbackend

namespace plat {

void SetWebsiteDataFolder(const std::wstring& folder) {
    if (gtkbackend::Context) {
        return; // the engine cannot move its data once it runs
    }
    std::string utf8 = WideToUtf8(folder);
    if (!utf8.empty() && utf8.back() != '/') {
        utf8 += '/';
    }
    gtkbackend::WebsiteFolder = utf8;
}

void ClearWebCache() {
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(gtkbackend::SharedWebContext());
    // Shared with the callback, which may come after we stopped waiting.
    struct Wait {
        bool Done = false;
    };
    auto wait = std::make_shared<Wait>();
    webkit_website_data_manager_clear(
        manager,
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                            WEBKIT_WEBSITE_DATA_DISK_CACHE),
        0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* w = static_cast<std::shared_ptr<Wait>*>(data);
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                     nullptr);
            (*w)->Done = true;
            delete w;
        },
        new std::shared_ptr<Wait>(wait));
    // The caller expects the cache to be gone when this returns; the engine
    // answers through the main loop, so run it until then, but never hang
    // the launcher on an engine that does not answer.
    bool timedOut = false;
    const guint timer = g_timeout_add_seconds(
        30,
        [](gpointer data) {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!wait->Done && !timedOut) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!timedOut) {
        g_source_remove(timer);
    }
}

} // namespace plat
