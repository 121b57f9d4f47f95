/*
 * Turns the demo site's argument list into a DemoOptions value, or into nullopt with a one-line
 * reason, and supplies the usage text printed alongside it. Flags are read left to right, and a
 * value flag consumes the argument after it. The rule linking the two value flags is checked only
 * once the whole list has been read, so flag order never matters for it.
 */
#include "DemoOptions.h"

namespace {

// A descriptor line must stay one line, whatever was typed.
bool IsSingleLine(const std::string& text) {
    // True when the text has no carriage return or line feed. An empty string also passes, so
    // callers reject empty values themselves.
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

std::optional<DemoOptions> ParseDemoOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    DemoOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Whether another argument follows this one. It is checked before args[i + 1] is read, so
        // a value flag at the end of the list reports an error instead of reading past the vector.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--client-fail") {
            options.ClientFails = true;
        } else if (arg == "--soak") {
            options.Soak = true;
        } else if (arg == "--offer-update" || arg == "--upgrade-range") {
            // Any following argument is taken as the value, even one starting with --:
            // "--offer-update --soak" offers the version "--soak".
            if (!hasValue || args[i + 1].empty() || !IsSingleLine(args[i + 1])) {
                error = arg + " needs a value on one line";
                return std::nullopt;
            }
            (arg == "--offer-update" ? options.OfferedVersion : options.UpgradeRange) = args[++i];
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    if (!options.UpgradeRange.empty() && options.OfferedVersion.empty()) {
        error = "--upgrade-range only goes with --offer-update";
        return std::nullopt;
    }
    return options;
}

const char* DemoUsage() {
    return "usage: kelvo-demo-site [--offer-update VERSION [--upgrade-range RANGE]] "
           "[--client-fail] [--soak]\n"
           "\n"
           "Serves the demo operator's four sites on the loopback interface:\n"
           "  game site   http://127.0.0.1:47801  /client (login page), /game, /\n"
           "  main site   http://127.0.0.1:47802  /app.ini, /kelvo_vhld.exe, /service.html\n"
           "  pay site    http://127.0.0.1:47803  /?game=vhld\n"
           "  forum       http://127.0.0.1:47804  /\n"
           "Prints \"ready\" once all four listen, then one line per request.\n"
           "\n"
           "  --offer-update VERSION  /app.ini offers VERSION (for example 1.0.0.1);\n"
           "                          by default it offers the launcher's own 1000\n"
           "  --upgrade-range RANGE   and limits the offer to launcher versions in RANGE\n"
           "                          (for example 900-1100)\n"
           "  --client-fail           start with the login page failing (HTTP 503)\n"
           "  --soak                  the login and game pages are the soak run's: they do\n"
           "                          what /__soak/push queues (see bench/soak)\n"
           "\n"
           "The login page fails and comes back while running:\n"
           "  curl 'http://127.0.0.1:47801/__demo/client-fail?on=1'   (on=0 to end it)\n"
           "  kill -USR1 PID   fail,   kill -USR2 PID   back\n"
           "\n"
           "Exit codes: 0 after SIGINT or SIGTERM, 2 wrong command line,\n"
           "3 a port is taken, 1 any other failure.\n";
}
