// The web context every view shares, with website data that persists under
// the launcher's data folder: cookies in an SQLite file, local storage and
// the rest of the site data in "data/", the cache in "cache/".
#include "platform/TextCodec.h"
#include "platform/gtk/WebKitInternals.h"

#include <string>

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

} // namespace plat
