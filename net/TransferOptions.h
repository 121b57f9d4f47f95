// What a download worker hands every transfer besides the task itself: how
// long it may wait on the network, how far it follows redirects, and where
// it learns which proxy to use.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The proxies for one address, best first, as the desktop names them:
// "direct://" for none, otherwise "scheme://host:port". The stop flag lets a
// slow lookup give up when the worker is told to stop.
using ProxyLookup = std::function<std::vector<std::string>(const std::string& url,
                                                           const std::atomic<int32_t>& stop)>;

struct TransferOptions {
    // Name lookup, TCP and TLS together. A name server that does not answer
    // costs 5 s per try and resolvers try twice; TCP gives a lost SYN about
    // 1 + 2 + 4 + 8 s; 30 s covers both on a poor line and still lets a dead
    // host fail while the player is waiting for the launcher.
    std::chrono::milliseconds ConnectLimit{30000};
    // Silence from a connected server, before or inside the body. Long enough
    // for TCP to recover from several lost segments and for a busy server to
    // start sending, short enough that a retry comes into play within a minute.
    std::chrono::milliseconds IdleLimit{60000};
    // Hops after the first request; a chain that goes on longer is a loop.
    int MaxRedirects = 10;
    // Null leaves the choice to the HTTP library (proxy environment variables).
    ProxyLookup FindProxies;
};
