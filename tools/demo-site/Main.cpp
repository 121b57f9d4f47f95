// kelvo-demo-site: the demo operator's game, main, pay and forum sites on
// fixed loopback ports, for scripts/demo and for trying the launcher by hand.
// See DemoUsage() for the switches and exit codes.
#include "DemoOptions.h"
#include "DemoPages.h"
#include "DemoSite.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_PORT_TAKEN = 3;

sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) {
        sigaddset(&set, signal);
    }
    return set;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kelvo-demo-site: %s\n\n%s", error.c_str(), DemoUsage());
        return EXIT_USAGE;
    }
    if (options->Help) {
        std::fputs(DemoUsage(), stdout);
        return 0;
    }
    // Signals are taken by sigwait below; every server thread inherits the
    // mask, so none of them is interrupted by one.
    const sigset_t handled = HandledSignals();
    if (pthread_sigmask(SIG_BLOCK, &handled, nullptr) != 0) {
        return EXIT_FAILED;
    }
    std::signal(SIGPIPE, SIG_IGN);

    CDemoSite site(*options);
    if (!site.Bind(error)) {
        std::fprintf(stderr, "kelvo-demo-site: %s\n", error.c_str());
        return EXIT_PORT_TAKEN;
    }
    site.Start();
    site.Say("game site  " + demo::Address(demo::GAME_PORT, "/client"));
    site.Say(
        "main site  " + demo::Address(demo::MAIN_PORT, "/app.ini") + " (offers " +
        (options->OfferedVersion.empty() ? std::string("no update") : options->OfferedVersion) +
        ")");
    site.Say("pay site   " + demo::Address(demo::PAY_PORT, "/?game=vhld"));
    site.Say("forum      " + demo::Address(demo::FORUM_PORT, "/"));
    site.Say("ready");

    for (;;) {
        int signal = 0;
        if (sigwait(&handled, &signal) != 0) {
            continue;
        }
        if (signal == SIGUSR1 || signal == SIGUSR2) {
            site.SetClientFails(signal == SIGUSR1);
            continue;
        }
        break;
    }
    site.Stop();
    return 0;
}
