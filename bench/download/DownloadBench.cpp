// Whole-process comparison of the download service with the curl command on
// the same local server and file, in the same run.
//
//   download_bench [--size BYTES] [--rounds N]
//       serves a sparse file of BYTES (default 1 GiB) under /tmp, downloads
//       it N times (default 3) with each client in turn as a child process,
//       and prints wall time, throughput and peak resident memory of each
//       child, the medians and the throughput ratio. The service's side of
//       each round is download_fetch, found next to this program.
//   download_bench --serve BYTES
//       only serves a sparse file of BYTES and prints its address; ends when
//       standard input closes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <httplib.h>
#include <iostream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t DEFAULT_SIZE = 1ull << 30;
constexpr size_t SERVE_CHUNK = 64 * 1024;

// Serves one sparse file read piece by piece, so the server never holds it whole.
class CFileServer {
public:
    CFileServer(const std::string& path, uint64_t size) : Path(path), Size(size) {
        Server.Get("/big.bin", [this](const httplib::Request&, httplib::Response& response) {
            std::shared_ptr<FILE> in(std::fopen(Path.c_str(), "rb"), [](FILE* f) {
                if (f != nullptr) {
                    std::fclose(f);
                }
            });
            if (!in) {
                response.status = 500;
                return;
            }
            auto chunk = std::make_shared<std::vector<char>>(SERVE_CHUNK);
            response.set_content_provider(
                static_cast<size_t>(Size), "application/octet-stream",
                [in, chunk](size_t offset, size_t length, httplib::DataSink& sink) {
                    const ssize_t got =
                        ::pread(::fileno(in.get()), chunk->data(), std::min(length, SERVE_CHUNK),
                                static_cast<off_t>(offset));
                    return got > 0 && sink.write(chunk->data(), static_cast<size_t>(got));
                });
        });
        // The socket listens from here on; connections wait until accepted.
        Port = Server.bind_to_any_port("127.0.0.1");
        Listener = std::thread([this] { Server.listen_after_bind(); });
    }
    ~CFileServer() {
        Server.stop();
        Listener.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port) + "/big.bin"; }

private:
    std::string Path;
    uint64_t Size;
    httplib::Server Server;
    int Port = 0;
    std::thread Listener;
};

struct ChildRun {
    bool Ok = false;
    double Seconds = 0;
    // User plus system time: on a busy machine this moves far less than the
    // wall time, so it shows the client's own cost.
    double CpuSeconds = 0;
    long PeakKiB = 0;
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

ChildRun RunChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    ChildRun run;
    const auto began = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.PeakKiB = usage.ru_maxrss;
    run.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return run;
}

uint64_t FileSize(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string MakeSparseFile(const std::string& folder, uint64_t size) {
    const std::string path = folder + "/source.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || ::ftruncate(::fileno(out), static_cast<off_t>(size)) != 0) {
        std::perror("sparse file");
        std::exit(1);
    }
    std::fclose(out);
    return path;
}

// The first read of a sparse file fills the page cache with zeros; done here
// so that whichever client goes first does not pay for it.
void WarmUp(const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return;
    }
    std::vector<char> chunk(1 << 20);
    while (std::fread(chunk.data(), 1, chunk.size(), in) > 0) {
    }
    std::fclose(in);
}

int Compare(const std::string& fetcher, uint64_t size, int rounds) {
    char pattern[] = "/tmp/kelvo-download-bench.XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string source = MakeSparseFile(folder, size);
    WarmUp(source);
    const std::string target = folder + "/copy.bin";
    int failures = 0;
    {
        CFileServer server(source, size);
        std::vector<double> ours, theirs, oursCpu, theirsCpu;
        long oursPeak = 0, theirsPeak = 0;
        std::printf("file %llu bytes from %s, %d rounds\n", static_cast<unsigned long long>(size),
                    server.Url().c_str(), rounds);
        for (int round = 0; round < rounds; ++round) {
            const struct {
                const char* Name;
                std::vector<std::string> Argv;
                std::vector<double>& Rates;
                std::vector<double>& Cpu;
                long& Peak;
            } clients[] = {
                {"downloader", {fetcher, server.Url(), target}, ours, oursCpu, oursPeak},
                {"curl", {"curl", "-s", "-o", target, server.Url()}, theirs, theirsCpu, theirsPeak},
            };
            // Each client goes first every other round: the one that follows
            // another's gigabyte meets its page cache write-back still going.
            for (int turn = 0; turn < 2; ++turn) {
                const auto& client = clients[(turn + round) % 2];
                const ChildRun run = RunChild(client.Argv);
                const bool complete = run.Ok && FileSize(target) == size;
                std::filesystem::remove(target);
                if (!complete) {
                    std::printf("round %d %-10s FAILED\n", round + 1, client.Name);
                    ++failures;
                    continue;
                }
                const double rate = static_cast<double>(size) / (1024.0 * 1024.0) / run.Seconds;
                client.Rates.push_back(rate);
                client.Cpu.push_back(run.CpuSeconds);
                client.Peak = std::max(client.Peak, run.PeakKiB);
                std::printf("round %d %-10s %7.3f s %9.1f MiB/s  cpu %6.3f s  peak %7ld KiB\n",
                            round + 1, client.Name, run.Seconds, rate, run.CpuSeconds, run.PeakKiB);
            }
        }
        if (!ours.empty() && !theirs.empty()) {
            const double a = Median(ours), b = Median(theirs);
            std::printf("median downloader %.1f MiB/s, curl %.1f MiB/s, ratio %.3f\n", a, b, a / b);
            const double ca = Median(oursCpu), cb = Median(theirsCpu);
            std::printf("median cpu downloader %.3f s, curl %.3f s, curl/downloader %.3f\n", ca, cb,
                        cb / ca);
            std::printf("peak resident memory: downloader %ld KiB, curl %ld KiB\n", oursPeak,
                        theirsPeak);
        }
    }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}

int Serve(uint64_t size) {
    char pattern[] = "/tmp/kelvo-download-bench.XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    {
        const std::string source = MakeSparseFile(folder, size);
        WarmUp(source);
        CFileServer server(source, size);
        std::printf("%s\n", server.Url().c_str());
        std::fflush(stdout);
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--serve") {
        return Serve(std::strtoull(args[1].c_str(), nullptr, 10));
    }
    uint64_t size = DEFAULT_SIZE;
    int rounds = 3;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--size") {
            size = std::strtoull(args[i + 1].c_str(), nullptr, 10);
        } else if (args[i] == "--rounds") {
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
        }
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return Compare((self.parent_path() / "download_fetch").string(), size, rounds);
}
