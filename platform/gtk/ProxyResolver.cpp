#include "platform/ProxyResolver.h"

#include <gio/gio.h>

namespace plat {

namespace {

constexpr guint STOP_CHECK_INTERVAL_MS = 50;
constexpr gint64 STOP_GRACE_US = 100 * 1000;

struct LookupState {
    bool Done = false;
    gchar** Proxies = nullptr;
};

void OnLookedUp(GObject* resolver, GAsyncResult* result, gpointer data) {
    auto* state = static_cast<LookupState*>(data);
    state->Proxies = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(resolver), result, nullptr);
    state->Done = true;
}

gboolean WakeUp(gpointer) {
    return G_SOURCE_CONTINUE;
}

} // namespace

std::vector<std::string> LookUpProxies(const std::string& url, const std::atomic<int32_t>& stop) {
    // Fetched before the private context below is pushed, so the resolver's
    // settings keep listening on the main context for changes.
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    std::vector<std::string> proxies;
    if (resolver == nullptr || stop.load() != 0) {
        return proxies;
    }
    // A lookup can take long (an automatic configuration script, say), so it
    // runs asynchronously on a context of this thread's own, woken often
    // enough to notice a stop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    // On the heap: an abandoned lookup keeps it (never to be called back).
    auto* state = new LookupState;
    g_proxy_resolver_lookup_async(resolver, url.c_str(), cancellable, &OnLookedUp, state);
    GSource* tick = g_timeout_source_new(STOP_CHECK_INTERVAL_MS);
    g_source_set_callback(tick, &WakeUp, nullptr, nullptr);
    g_source_attach(tick, context);
    bool cancelled = false;
    gint64 abandonAt = 0;
    while (!state->Done) {
        if (!cancelled && stop.load() != 0) {
            g_cancellable_cancel(cancellable);
            cancelled = true;
            abandonAt = g_get_monotonic_time() + STOP_GRACE_US;
        }
        if (cancelled && g_get_monotonic_time() >= abandonAt) {
            // A resolver that ignores the cancellation is left behind: its
            // answer would arrive on this context, which nobody runs again.
            break;
        }
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(tick);
    g_source_unref(tick);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (state->Done && state->Proxies != nullptr && !cancelled) {
        for (gchar** proxy = state->Proxies; *proxy != nullptr; ++proxy) {
            proxies.emplace_back(*proxy);
        }
    }
    if (state->Done) {
        g_strfreev(state->Proxies);
        delete state;
    }
    return proxies;
}

} // namespace plat
