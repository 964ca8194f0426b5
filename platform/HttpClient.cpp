/*
 * Passes web requests to a transport and decides when the game may see each answer. Get and Post
 * fill a shared job, and Send then refuses it, serves it from a recording or starts it. Without a
 * tap, a handle shows its answer as soon as the done flag is set; with one, only after BeginFrame
 * has marked the job as shown. The client's own lists hold jobs weakly, so they never keep a
 * request alive that its caller and the transport have let go.
 */
#include "platform/HttpClient.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "platform/HttpTransport.h"

namespace platform {
namespace detail {

// The release store pairs with the acquire loads of `done`: a thread that sees the flag also sees
// the whole response. With the two lines swapped, a reader could meet a half-moved string.
void Finish(HttpJob& job, HttpResponse response) {
    job.response = std::move(response);
    job.done.store(true, std::memory_order_release);
}

void FinishWithError(HttpJob& job, std::string why) {
    HttpResponse r;
    r.networkError = true;
    r.error = std::move(why);
    Finish(job, std::move(r));
}

}  // namespace detail

using detail::FinishWithError;
using detail::HttpJob;

bool HttpRequest::IsDone() const {
    if (!job_) return false;
    return job_->tapped ? job_->shown : job_->done.load(std::memory_order_acquire);
}

const HttpResponse& HttpRequest::Response() const {
    // Static because callers get a reference. Its networkError is true by default, so Ok() is
    // false for a running or empty handle.
    static const HttpResponse running = [] {
        HttpResponse r;
        r.error = "still running";
        return r;
    }();
    return IsDone() ? job_->response : running;
}

HttpClient::HttpClient(HttpTap tap, std::string trustOnly) : tap_(tap), trustedCertificates_(std::move(trustOnly)) {
    if (tap_.play) {
        tap_.record = nullptr;
        sequence_ = std::max(0LL, tap_.firstSequence);
        for (const HttpExchange& e : *tap_.play) {
            // A negative place would become a huge index, and the upper bound limits the table's
            // size. Places 0 and 3 give four slots, with null in 1 and 2; of two entries for one
            // place the later wins. The slots point into the caller's vector, which must outlive
            // the client unchanged.
            if (e.sequence < 0 || e.sequence > 1'000'000) continue;
            const auto place = static_cast<std::size_t>(e.sequence);
            if (byPlace_.size() <= place) byPlace_.resize(place + 1, nullptr);
            byPlace_[place] = &e;
        }
    }
}

// Defined here because deleting transport_ needs the complete HttpTransport, which the header only
// declares.
HttpClient::~HttpClient() = default;

HttpRequest HttpClient::Get(std::string url, std::chrono::milliseconds timeout) {
    HttpGetOptions options;
    options.timeout = timeout;
    return Get(std::move(url), options);
}

HttpRequest HttpClient::Get(std::string url, const HttpGetOptions& options) {
    auto job = std::make_shared<HttpJob>();
    job->url = std::move(url);
    job->options = options;
    return Send(std::move(job));
}

HttpRequest HttpClient::Post(std::string url, std::string body, std::string contentType, const HttpGetOptions& options) {
    auto job = std::make_shared<HttpJob>();
    job->url = std::move(url);
    job->options = options;
    job->post = true;
    job->postBody = std::move(body);
    job->contentType = std::move(contentType);
    // The type becomes a header line, where a line break would start another header. Send ends the
    // job, so a refusal also gets its place in the run's order.
    if (job->contentType.find_first_of("\r\n") != std::string::npos) job->refusal = "the content type must be one line";
    return Send(std::move(job));
}

bool HttpClient::WaitForAll(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::erase_if(sent_, [](const std::weak_ptr<HttpJob>& w) {
            std::shared_ptr<HttpJob> job = w.lock();
            return !job || job->done.load(std::memory_order_acquire);
        });
        if (sent_.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpClient::BeginFrame(long long frame) {
    frame_ = frame;
    if (!tap_.record && !tap_.play) return;
    std::erase_if(held_, [&](const std::weak_ptr<HttpJob>& w) {
        std::shared_ptr<HttpJob> job = w.lock();
        if (!job) return true;  // nobody holds the request any more, so nobody can see its answer
        if (tap_.play) {
            // In range and not null: when playing, held_ contains only jobs for which Serve found
            // an entry.
            const HttpExchange* e = byPlace_[static_cast<std::size_t>(job->sequence)];
            if (e->frame > frame) return false;
            job->response = e->response;
        } else {
            if (!job->done.load(std::memory_order_acquire)) return false;
            // An answer that arrives during frame 41 is noted as 42, the first frame on which the
            // game can see it.
            tap_.record->push_back({frame, job->sequence, job->post ? "POST" : "GET", job->url, job->response});
        }
        job->shown = true;
        return true;
    });
}

void HttpClient::Serve(const std::shared_ptr<HttpJob>& job, long long frame) {
    const auto place = static_cast<std::size_t>(job->sequence);
    const HttpExchange* e = place < byPlace_.size() ? byPlace_[place] : nullptr;
    const char* method = job->post ? "POST" : "GET";
    if (e && e->method == method && e->url == job->url) {
        held_.push_back(job);
        return;
    }
    // With lastFrame 900, an unrecorded request on frame 900 ends here, while one on frame 899
    // counts as a stray. The default of -1 turns this case off.
    if (!e && tap_.lastFrame >= 0 && frame >= tap_.lastFrame) {
        engine::Log::Info("Replay: request " + std::to_string(job->sequence) + " (" + method + " " + job->url +
                          ") is made as the recording ends; its answer came after it");
        return;
    }
    // The run asks what the recording did not: it has left the recorded run. The request stays
    // unanswered, as the network is never asked during a replay.
    ++strays_;
    engine::Log::Warning("Replay: request " + std::to_string(job->sequence) + " (" + method + " " + job->url +
                         ", frame " + std::to_string(frame) + ") " +
                         (e ? "was " + e->method + " " + e->url + " in the recording" : "was not made in the recording") +
                         "; it stays unanswered and the replay may end elsewhere");
}

HttpRequest HttpClient::Send(std::shared_ptr<HttpJob> job) {
    job->trustedCertificates = trustedCertificates_;
    if (tap_.record || tap_.play) {
        // Numbered before any check can end the request, so failed ones take a place too and a
        // replay counts the same way.
        job->tapped = true;
        job->sequence = sequence_++;
    }
    if (tap_.play) {
        Serve(job, frame_);
        return HttpRequest(job);
    }
    // Held before the checks below, so an immediate failure is recorded and shown at a frame's
    // start like any other answer.
    if (tap_.record) held_.push_back(job);
    if (!job->refusal.empty()) {
        FinishWithError(*job, job->refusal);
        return HttpRequest(job);
    }
    if (job->url.empty()) {
        FinishWithError(*job, "no address to ask");
        return HttpRequest(job);
    }
    if (!transport_) {
        // Started on first use so programs that never go online never own a thread.
        std::string why;
        // On failure transport_ stays null, so the next request tries again.
        transport_ = detail::HttpTransport::Make(why);
        if (!transport_) {
            FinishWithError(*job, why);
            return HttpRequest(job);
        }
    }
    transport_->Start(job);
    sent_.push_back(job);
    return HttpRequest(job);
}

std::string ServerErrorOf(const HttpResponse& r) {
    if (r.networkError) return r.error;
    // Parsing without exceptions: a body that is not JSON gives a discarded value, which is no
    // object. Status 503 with {"error":"busy"} reads "status 503: busy"; an HTML page gives "no
    // reason given".
    const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
    const std::string why = body.is_object() && body.contains("error") && body["error"].is_string() ? body["error"].get<std::string>()
                                                                                                     : std::string("no reason given");
    return "status " + std::to_string(r.status) + ": " + why;
}

}  // namespace platform
