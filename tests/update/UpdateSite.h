// The operator's main site for the update tests: a cpp-httplib server on the
// loopback interface, plain or with TLS, whose answers each test sets per
// path, counting what was asked for.
#pragma once

#include <atomic>
#include <functional>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Each request takes its answer from a per-path table and gets a 404 page when the path is unset.
// Counts and hooks are also kept per path, all under one mutex shared with the listener thread.
class CUpdateSite {
public:
    // Status and body default to 200 with an empty body, so a bare path gets an empty success.
    struct Answer {
        Answer(int status = 200, std::string body = {}, size_t announcedLength = 0,
               std::string location = {})
            : Status(status), Body(std::move(body)), AnnouncedLength(announcedLength),
              Location(std::move(location)) {}
        int Status;
        std::string Body;
        size_t AnnouncedLength; // more than Body's size: the body breaks off
        std::string Location;   // for redirects
    };

    // Plain HTTP, or TLS with the given certificate and key files.
    explicit CUpdateSite(const std::string& certificate = {}, const std::string& key = {}) {
        // An empty certificate path selects plain HTTP, and the scheme in Url follows the same
        // choice.
        if (certificate.empty()) {
            Server = std::make_unique<httplib::Server>();
        } else {
            Server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
        }
        Scheme = certificate.empty() ? "http" : "https";
        // The ".*" pattern sends every GET to Handle, so unknown paths are counted and answered
        // with 404 too.
        Server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        });
        // Binds to a free loopback port; Valid treats a non-positive Port as a failed bind.
        Port = Server->bind_to_any_port("127.0.0.1");
        Listener = std::thread([this] { Server->listen_after_bind(); });
    }
    // stop makes listen_after_bind return, which the join below needs so it does not block
    // forever.
    ~CUpdateSite() {
        Server->stop();
        Listener.join();
    }

    bool Valid() const { return Port > 0 && Server->is_valid(); }

    // Replaces any earlier answer for the path; a later Set wins.
    void Set(const std::string& path, Answer answer) {
        std::lock_guard<std::mutex> guard(Lock);
        Answers[path] = std::move(answer);
    }
    void Set(const std::string& path, const std::string& body) { Set(path, Answer{200, body}); }

    // Runs on the server's thread when path is asked for, before the answer.
    void OnRequest(const std::string& path, std::function<void()> hook) {
        std::lock_guard<std::mutex> guard(Lock);
        Hooks[path] = std::move(hook);
    }

    // An unrequested path yields 0, because operator[] inserts a zero count.
    int Requests(const std::string& path) {
        std::lock_guard<std::mutex> guard(Lock);
        return Counts[path];
    }

    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return Scheme + "://" + host + ":" + std::to_string(Port) + path;
    }
    // Widens each byte to one wide character, which is exact only for ASCII URLs.
    std::wstring WideUrl(const std::string& path, const std::string& host = "127.0.0.1") const {
        const std::string url = Url(path, host);
        return std::wstring(url.begin(), url.end());
    }

private:
    // The answer and hook are copied under the lock and the hook is called outside it. A hook may
    // therefore call Set or Requests without deadlocking on the non-recursive mutex.
    void Handle(const httplib::Request& request, httplib::Response& response) {
        Answer answer{404, "<html><body>not here</body></html>"};
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> guard(Lock);
            // Counted before any answer is chosen, so 404s and redirects count as requests too.
            ++Counts[request.path];
            auto found = Answers.find(request.path);
            if (found != Answers.end()) {
                answer = found->second;
            }
            auto hooked = Hooks.find(request.path);
            if (hooked != Hooks.end()) {
                hook = hooked->second;
            }
        }
        if (hook) {
            hook();
        }
        response.status = answer.Status;
        if (!answer.Location.empty()) {
            response.set_header("Location", answer.Location);
        }
        // The provider writes everything from the current offset and returns false on the next
        // call. For example, a 5000-byte body announced as 100000 sends 5000 bytes, then the call
        // at offset 5000 aborts the response short of its length.
        if (answer.AnnouncedLength > answer.Body.size()) {
            // Sends what there is, then gives up: the client sees the
            // connection end before the announced length.
            const std::string body = answer.Body;
            response.set_content_provider(answer.AnnouncedLength, "application/octet-stream",
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset >= body.size()) {
                                                  return false;
                                              }
                                              sink.write(body.data() + offset,
                                                         body.size() - offset);
                                              return true;
                                          });
            return;
        }
        // Used when no longer length is announced, so the body goes out whole with its real
        // length.
        response.set_content(answer.Body, "application/octet-stream");
    }

    std::unique_ptr<httplib::Server> Server;
    std::string Scheme;
    int Port = -1;
    std::thread Listener;
    std::mutex Lock;
    std::map<std::string, Answer> Answers;
    std::map<std::string, std::function<void()>> Hooks;
    // Requests per path, including paths that have no answer set.
    std::map<std::string, int> Counts;
};
