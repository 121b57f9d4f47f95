// Starts a program and measures it from the outside, step by step, the way a
// player would see it: when its windows are on screen and its page has
// finished, what memory its whole process tree takes, and how often its UI
// thread wakes up while nothing happens. Prints one "key=value" line per
// figure.
//
//   screen_probe STEP... -- PROGRAM [ARGS...]
//
// Steps, run in order once the program has started:
//   --ready CLASS COUNT LOG TEXT   wait until COUNT top-level windows of
//                                  WM_CLASS CLASS are viewable and centred on
//                                  the work area and LOG holds a new line
//                                  containing TEXT; prints ready_ms
//   --windows CLASS COUNT MINWIDTH wait until COUNT viewable windows of CLASS
//                                  are at least MINWIDTH wide
//   --log LOG TEXT                 wait for a line in LOG holding TEXT, written
//                                  since the program started
//   --settle MS                    sleep
//   --mem LABEL                    prints LABEL_tree_kib and LABEL_self_kib,
//                                  and LABEL_process_NAME_N_kib for the N-th
//                                  process of each name in the tree
//   --idle LABEL SECONDS           prints LABEL_wakeups_per_s (UI thread)
//   --run COMMAND                  runs COMMAND with /bin/sh and waits
// A step that does not complete within 30 s ends the probe with status 1.
#include "ProcessTree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto STEP_LIMIT = std::chrono::seconds(30);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(2);

struct WindowInfo {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

struct WorkArea {
    long Left = 0;
    long Top = 0;
    long Width = 0;
    long Height = 0;
};

WorkArea ReadWorkArea(Display* display) {
    WorkArea area{0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0)};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), workArea, 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count >= 4 && format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        area = {values[0], values[1], values[2], values[3]};
    }
    if (data != nullptr) {
        XFree(data);
    }
    return area;
}

bool HasClass(Display* display, Window window, const std::string& wanted) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return false;
    }
    const bool match = (hint.res_class != nullptr && wanted == hint.res_class) ||
                       (hint.res_name != nullptr && wanted == hint.res_name);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return match;
}

// Viewable client windows of the class, at most two levels below the root
// (a reparenting window manager puts a frame in between).
void CollectViewable(Display* display, Window parent, int depth, const std::string& wanted,
                     std::vector<WindowInfo>& found) {
    Window root = 0;
    Window ignored = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (HasClass(display, children[i], wanted)) {
            int x = 0;
            int y = 0;
            Window child = 0;
            XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
            found.push_back({x, y, attributes.width, attributes.height});
        } else if (depth < 2) {
            CollectViewable(display, children[i], depth + 1, wanted, found);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
}

bool IsCentred(const WindowInfo& window, const WorkArea& area) {
    const long x = area.Left + (area.Width - window.Width) / 2;
    const long y = area.Top + (area.Height - window.Height) / 2;
    return std::labs(window.X - x) <= 1 && std::labs(window.Y - y) <= 1;
}

// Lines appended to a log after the moment the reader was made.
class LogWatch {
public:
    LogWatch(std::string path, std::string text) : Path(std::move(path)), Text(std::move(text)) {
        std::ifstream in(Path, std::ios::ate);
        Offset = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    bool Seen() {
        if (Found) {
            return true;
        }
        std::ifstream in(Path);
        in.seekg(Offset);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) {
                break; // an unfinished line is read again next time
            }
            Offset += static_cast<std::streamoff>(line.size() + 1);
            if (line.find(Text) != std::string::npos) {
                Found = true;
                break;
            }
        }
        return Found;
    }

private:
    std::string Path;
    std::string Text;
    std::streamoff Offset = 0;
    bool Found = false;
};

pid_t Child = -1;

// Windows come and go while the probe looks at them; a window gone between
// listing and reading is simply not there.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "screen_probe: %s\n", what.c_str());
    if (Child > 0) {
        kill(-Child, SIGKILL);
    }
    std::exit(1);
}

template <typename Condition>
void WaitFor(const std::string& what, Condition condition) {
    const auto deadline = Clock::now() + STEP_LIMIT;
    while (!condition()) {
        if (Clock::now() > deadline) {
            Fail("timed out waiting for " + what);
        }
        int status = 0;
        if (waitpid(Child, &status, WNOHANG) == Child) {
            Child = -1;
            Fail("the program ended while waiting for " + what);
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int separator = 1;
    while (separator < argc && std::strcmp(argv[separator], "--") != 0) {
        ++separator;
    }
    if (separator + 1 >= argc) {
        std::fprintf(stderr, "usage: screen_probe STEP... -- PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_probe: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    std::vector<LogWatch> pendingLogs;
    // Log readers start before the program, so nothing it causes is missed,
    // however early it comes.
    for (int i = 1; i < separator; ++i) {
        if (std::strcmp(argv[i], "--ready") == 0 && i + 4 < separator) {
            pendingLogs.emplace_back(argv[i + 3], argv[i + 4]);
        } else if (std::strcmp(argv[i], "--log") == 0 && i + 2 < separator) {
            pendingLogs.emplace_back(argv[i + 1], argv[i + 2]);
        }
    }

    const Clock::time_point start = Clock::now();
    Child = fork();
    if (Child == 0) {
        setpgid(0, 0);
        execvp(argv[separator + 1], argv + separator + 1);
        std::perror("screen_probe: exec");
        _exit(127);
    }
    setpgid(Child, Child);
    std::size_t nextLog = 0;

    for (int i = 1; i < separator; ++i) {
        const std::string step = argv[i];
        auto argument = [&](int offset) -> const char* {
            if (i + offset >= separator) {
                Fail("missing arguments for " + step);
            }
            return argv[i + offset];
        };
        if (step == "--ready") {
            const std::string windowClass = argument(1);
            const int count = std::atoi(argument(2));
            argument(4);
            LogWatch& log = pendingLogs[nextLog++];
            WaitFor("the ready screen", [&] {
                std::vector<WindowInfo> windows;
                CollectViewable(display, DefaultRootWindow(display), 0, windowClass, windows);
                const WorkArea area = ReadWorkArea(display);
                int centred = 0;
                for (const WindowInfo& window : windows) {
                    centred += IsCentred(window, area) ? 1 : 0;
                }
                return centred >= count && log.Seen();
            });
            std::printf("ready_ms=%.1f\n", MillisecondsSince(start));
            i += 4;
        } else if (step == "--windows") {
            const std::string windowClass = argument(1);
            const int count = std::atoi(argument(2));
            const int minWidth = std::atoi(argument(3));
            WaitFor("windows of " + windowClass, [&] {
                std::vector<WindowInfo> windows;
                CollectViewable(display, DefaultRootWindow(display), 0, windowClass, windows);
                int wide = 0;
                for (const WindowInfo& window : windows) {
                    wide += window.Width >= minWidth ? 1 : 0;
                }
                return wide >= count;
            });
            i += 3;
        } else if (step == "--log") {
            argument(2);
            LogWatch& log = pendingLogs[nextLog++];
            WaitFor(std::string("log text ") + argv[i + 2], [&] { return log.Seen(); });
            i += 2;
        } else if (step == "--settle") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argument(1))));
            i += 1;
        } else if (step == "--mem") {
            const std::string label = argument(1);
            std::vector<pid_t> pids = ProcessTreeOf(Child);
            // In start order, so the n-th process of a name is the same one
            // from run to run (the first web process serves the first view).
            std::sort(pids.begin(), pids.end());
            long tree = 0;
            std::map<std::string, int> seen;
            for (pid_t pid : pids) {
                const long kib = ProportionalSetKiB(pid);
                tree += kib;
                const std::string name = CommandNameOf(pid);
                std::printf("%s_process_%s_%d_kib=%ld\n", label.c_str(), name.c_str(), ++seen[name],
                            kib);
            }
            std::printf("%s_tree_kib=%ld\n%s_self_kib=%ld\n", label.c_str(), tree, label.c_str(),
                        ProportionalSetKiB(Child));
            i += 1;
        } else if (step == "--idle") {
            const std::string label = argument(1);
            const double seconds = std::atof(argument(2));
            const long before = ContextSwitchesOf(Child, Child);
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            const long after = ContextSwitchesOf(Child, Child);
            if (before < 0 || after < 0) {
                Fail("cannot read the UI thread's context switches");
            }
            std::printf("%s_wakeups_per_s=%.2f\n", label.c_str(), (after - before) / seconds);
            i += 2;
        } else if (step == "--run") {
            const int status = std::system(argument(1));
            if (status != 0) {
                Fail(std::string("step command failed: ") + argv[i + 1]);
            }
            i += 1;
        } else {
            Fail("unknown step " + step);
        }
        std::fflush(stdout);
    }
    if (Child > 0) {
        kill(-Child, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int status = 0;
        while (waitpid(Child, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(-Child, SIGKILL);
                waitpid(Child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The engine's processes leave after the program: the next probe's
        // start must not share the machine with their ending.
        // Bounded: a zombie that nobody reaps stays in the group.
        const auto lastWait = deadline + std::chrono::seconds(2);
        while (kill(-Child, 0) == 0 && Clock::now() < lastWait) {
            if (Clock::now() > deadline) {
                kill(-Child, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    XCloseDisplay(display);
    return 0;
}
