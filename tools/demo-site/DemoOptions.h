// The demo site's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DemoOptions {
    bool Help = false;
    // Empty: the descriptor offers nothing (the launcher's own version).
    std::string OfferedVersion;
    std::string UpgradeRange;
    bool ClientFails = false;
    // The game site serves the soak run's pages and controls (bench/soak).
    bool Soak = false;
};

// nullopt and a reason in error for a command line that cannot be served.
std::optional<DemoOptions> ParseDemoOptions(const std::vector<std::string>& args,
                                            std::string& error);

const char* DemoUsage();
