// The desktop's proxy settings, asked per address: the same answer the
// embedded browser gets for that address.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The proxies to use for url, best first, as URIs: "direct://" for none,
// otherwise "scheme://host:port". Callable from any thread; it gives up when
// stop becomes non-zero and then returns an empty list, as it does when the
// lookup fails.
std::vector<std::string> LookUpProxies(const std::string& url, const std::atomic<int32_t>& stop);

} // namespace plat
