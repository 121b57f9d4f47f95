#include "platform/MessageLoop.h"
#include "platform/WebCache.h"
#include "platform/gtk/WebKitInternals.h"

#include <memory>

namespace plat {

namespace {

constexpr guint PURGE_TIMEOUT_SECONDS = 30;

// Shared with the engine's callback, which may come after we stopped waiting.
struct PurgeWait {
    bool Done = false;
    bool Cleared = false;
};

void OnCleared(GObject* source, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<std::shared_ptr<PurgeWait>*>(data);
    GError* error = nullptr;
    (*wait)->Cleared = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                                result, &error) != FALSE;
    if (error != nullptr) {
        g_error_free(error);
    }
    (*wait)->Done = true;
    delete wait;
}

} // namespace

bool PurgeWebCache() {
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(gtkbackend::SharedWebContext());
    auto wait = std::make_shared<PurgeWait>();
    webkit_website_data_manager_clear(
        manager,
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                            WEBKIT_WEBSITE_DATA_DISK_CACHE),
        0, nullptr, OnCleared, new std::shared_ptr<PurgeWait>(wait));
    // The engine answers through the main loop, so it runs until then; the
    // launcher's own messages wait, and an engine that never answers does
    // not hang the launcher.
    CHoldPostedMessages hold;
    bool timedOut = false;
    const guint timer = g_timeout_add_seconds(
        PURGE_TIMEOUT_SECONDS,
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
    return wait->Done && wait->Cleared;
}

} // namespace plat
