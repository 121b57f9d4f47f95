// How long a launcher takes to be gone when it is closed while downloads are
// still running: a child process plays the launcher (a download service with
// two transfers from a server that sends a byte now and then), and is told to
// end the way the launcher ends, by returning from main so that the service
// is stopped and destroyed. The figure is the time from that request until
// the parent has reaped the child.
//
//   shutdown_bench [--rounds N]
#include "net/HTTPDownloader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <httplib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Announces a large body and trickles it, so a transfer never finishes by
// itself during a round.
class CTrickleServer {
public:
    CTrickleServer() {
        Server.Get("/slow.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(
                1 << 20, "application/octet-stream",
                [this](size_t, size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return !Stopping && sink.write("x", 1);
                });
        });
        Port = Server.bind_to_any_port("127.0.0.1");
        Listener = std::thread([this] { Server.listen_after_bind(); });
    }
    ~CTrickleServer() {
        Stopping = true;
        Server.stop();
        Listener.join();
    }
    std::wstring Url() const {
        const std::string url = "http://127.0.0.1:" + std::to_string(Port) + "/slow.bin";
        return std::wstring(url.begin(), url.end());
    }

private:
    httplib::Server Server;
    std::atomic<bool> Stopping{false};
    int Port = 0;
    std::thread Listener;
};

std::atomic<int> Running{0};

void OnEvent(void*, int32_t, int32_t event, int32_t, intptr_t) {
    if (event == DL_STARTED) {
        ++Running;
    }
}

// The child: starts both transfers, says so on the pipe, and ends when the
// parent closes its end.
int PlayLauncher(const std::wstring& url, int readyFd, int closeFd) {
    {
        CHTTPDownloader downloader;
        downloader.Start();
        for (int i = 0; i < 2; ++i) {
            DownloadTask task;
            task.Url = url;
            task.FilePath = L"/tmp/kelvo-shutdown-bench-" + std::to_wstring(getpid()) + L"-" +
                            std::to_wstring(i);
            task.Callback = &OnEvent;
            downloader.AddTask(task);
        }
        while (Running < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const char ready = 'r';
        if (write(readyFd, &ready, 1) != 1) {
            return 1;
        }
        char ignored = 0;
        while (read(closeFd, &ignored, 1) > 0) {
        }
        downloader.StopAll();
    }
    for (int i = 0; i < 2; ++i) {
        const std::string path =
            "/tmp/kelvo-shutdown-bench-" + std::to_string(getpid()) + "-" + std::to_string(i);
        std::remove(path.c_str());
    }
    return 0;
}

double OneRound(const std::wstring& url) {
    int ready[2];
    int closing[2];
    if (pipe(ready) != 0 || pipe(closing) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(closing[1]);
        _exit(PlayLauncher(url, ready[1], closing[0]));
    }
    close(ready[1]);
    close(closing[0]);
    char signal = 0;
    if (read(ready[0], &signal, 1) != 1) {
        std::fprintf(stderr, "the child did not start its downloads\n");
        std::exit(1);
    }
    const Clock::time_point asked = Clock::now();
    close(closing[1]);
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    close(ready[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the child failed\n");
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    CTrickleServer server;
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        times.push_back(OneRound(server.Url()));
        std::printf("round %d: %.1f ms\n", round + 1, times.back() * 1000);
    }
    std::sort(times.begin(), times.end());
    std::printf("shutdown_ms_min=%.1f\nshutdown_ms_median=%.1f\nshutdown_ms_max=%.1f\n",
                times.front() * 1000, times[times.size() / 2] * 1000, times.back() * 1000);
    return 0;
}
