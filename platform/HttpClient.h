#pragma once
// GET and POST requests run by the platform's transport (libcurl on a worker thread on the desktop, the
// browser's fetch in a page); the game polls the handle once per frame. The transports' details stay in
// their sources so this header is cheap to include.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HttpResponse {
    // No usable answer: no connection, refused, name lookup or TLS failure, time-out, too many
    // redirects, an answer larger than allowed, or the client shut down first.
    bool networkError = true;
    // The HTTP status of the answer when one arrived (also for 404 and friends), else 0.
    long status = 0;
    std::string body;
    // Why it failed, for the log; empty on success.
    std::string error;

    // An answer arrived and the server says it is the thing asked for.
    bool Ok() const { return !networkError && status >= 200 && status < 300; }
};

// Why a request failed, for the log: the network's reason, or the status and the "error" of the
// server's JSON answer.
std::string ServerErrorOf(const HttpResponse& response);

struct HttpGetOptions {
    std::chrono::milliseconds timeout{2000};
    // Larger answers are dropped as a network error rather than cut, so a caller never parses half.
    std::size_t maxBodyBytes = 1024 * 1024;
    long maxRedirects = 3;
};

// One web exchange of a run as a replay keeps it: what was asked, what came back, and the frame on
// which the game could first see the answer.
struct HttpExchange {
    long long frame = 0;
    long long sequence = 0;  // the request's place among the run's requests, from 0
    std::string method;      // "GET" or "POST"
    std::string url;
    HttpResponse response;
};

// Where a client writes its run's exchanges down, or the recorded ones it serves instead of the
// network. With either, answers reach the game only at a frame's start (BeginFrame), so the frame an
// answer is seen on is one a replay can name and serve again.
struct HttpTap {
    std::vector<HttpExchange>* record = nullptr;
    const std::vector<HttpExchange>* play = nullptr;
    // Playing a replay that begins in mid-run: the place in the run's order its first request takes
    // (every earlier one was made before it began, its launch's among them).
    long long firstSequence = 0;
    bool beginsInMidRun = false;
    // Playing: the recording's last frame. A request made on it was answered after the recording
    // ended (a round's replay ends on the frame that posts its score), so it is no stray.
    long long lastFrame = -1;
};

namespace detail {
struct HttpJob;
class HttpTransport;
}

class HttpRequest {
public:
    HttpRequest() = default;  // empty: never done
    bool IsValid() const { return job_ != nullptr; }
    bool IsDone() const;
    // A network error with the reason "still running" until IsDone().
    const HttpResponse& Response() const;

private:
    friend class HttpClient;
    explicit HttpRequest(std::shared_ptr<detail::HttpJob> job) : job_(std::move(job)) {}
    std::shared_ptr<detail::HttpJob> job_;
};

class HttpClient {
public:
    // Recording or playing back per `tap` (at most one of the two; playing wins); `trustOnly` as
    // for TrustOnly().
    explicit HttpClient(HttpTap tap = {}, std::string trustOnly = {});
    // Requests still running end at once as network errors; nothing waits for a slow server.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // https is trusted only with a certificate from this PEM file (a server's own, self-signed one)
    // instead of the system's authorities; empty: the system's. For requests sent from here on.
    void TrustOnly(std::string pemFile) { trustedCertificates_ = std::move(pemFile); }

    // Only http and https; TLS certificates and host names are verified; a redirect never leaves https.
    HttpRequest Get(std::string url, std::chrono::milliseconds timeout);
    HttpRequest Get(std::string url, const HttpGetOptions& options);
    // Sends `body` as `contentType`; redirects are not followed, so the body never goes anywhere else.
    HttpRequest Post(std::string url, std::string body, std::string contentType, const HttpGetOptions& options);

    // Blocks until every request sent so far has ended (each ends by its own time-out at the latest) or
    // `limit` has passed; answers whether none is left. Headless runs call it before each frame so
    // their virtual clock sees the network answer at once, the same on every run.
    bool WaitForAll(std::chrono::milliseconds limit);

    // With a tap: lets through the answers due at the start of `frame` (recording: every one that has
    // arrived, noted with this frame; playing: the recorded ones of this frame and before). Without
    // one, answers show as soon as they arrive and this does nothing.
    void BeginFrame(long long frame);
    // Playing back: requests the run made that the recording had not made in that place, for the log.
    int strayRequests() const { return strays_; }
    // The place in the run's order the next request takes.
    long long nextSequence() const { return sequence_; }

private:
    HttpRequest Send(std::shared_ptr<detail::HttpJob> job);
    void Serve(const std::shared_ptr<detail::HttpJob>& job, long long frame);

    std::unique_ptr<detail::HttpTransport> transport_;
    std::vector<std::weak_ptr<detail::HttpJob>> sent_;  // main thread only

    HttpTap tap_;
    std::string trustedCertificates_;
    long long sequence_ = 0;
    long long frame_ = 0;
    int strays_ = 0;
    // Requests whose answer the game cannot see yet (with a tap only).
    std::vector<std::weak_ptr<detail::HttpJob>> held_;
    // Playing: the recorded exchange for each place in the run's order, or null.
    std::vector<const HttpExchange*> byPlace_;
};

}  // namespace platform
