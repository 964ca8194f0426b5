#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/Log.h"

namespace platform {
namespace detail {

struct HttpJob {
    std::string url;
    HttpGetOptions options;
    bool post = false;
    std::string postBody;
    std::string contentType;
    std::atomic<bool> done{false};
    HttpResponse response;  // written by the worker before `done`, read by the main thread after it
    std::string refusal;    // set when the request is refused before it is sent

    // Main thread only. A tapped request shows its answer once the client lets it through.
    bool tapped = false;
    bool shown = false;
    long long sequence = 0;

    // Worker thread only.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

using detail::HttpJob;

namespace {

std::once_flag g_curlInit;
bool g_curlReady = false;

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

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& job = *static_cast<HttpJob*>(user);
    std::size_t n = size * count;
    if (job.body.size() + n > job.options.maxBodyBytes) {
        job.tooLarge = true;
        return 0;  // libcurl aborts the transfer
    }
    job.body.append(data, n);
    return n;
}

// Loopback never goes through a proxy, whatever the environment says; the user's own exceptions stay.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

bool Configure(HttpJob& job, const std::string& noProxy) {
    CURL* e = job.easy;
    bool secure = job.url.rfind("https://", 0) == 0;
    auto ms = static_cast<long>(job.options.timeout.count() > 0 ? job.options.timeout.count() : 1);
    bool ok = curl_easy_setopt(e, CURLOPT_URL, job.url.c_str()) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, job.post ? 0L : 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_MAXREDIRS, job.options.maxRedirects) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str()) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                               static_cast<curl_off_t>(job.options.maxBodyBytes)) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEDATA, &job) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PRIVATE, &job) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_USERAGENT, "Flapstrike") == CURLE_OK;
    if (ok && job.post) {
        job.headers = curl_slist_append(nullptr, ("Content-Type: " + job.contentType).c_str());
        ok = job.headers != nullptr && curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers) == CURLE_OK &&
             curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.postBody.size())) == CURLE_OK &&
             curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.postBody.c_str()) == CURLE_OK;
    }
    return ok;
}

HttpResponse Outcome(HttpJob& job, CURLcode code) {
    HttpResponse r;
    if (code == CURLE_OK) {
        r.networkError = false;
        curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(job.body);
        return r;
    }
    r.networkError = true;
    if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "answer larger than " + std::to_string(job.options.maxBodyBytes) + " bytes";
    } else {
        r.error = curl_easy_strerror(code);
        if (job.errorBuffer[0] != '\0') {
            r.error += ": ";
            r.error += job.errorBuffer;
        }
    }
    return r;
}

}  // namespace

struct HttpClient::Worker {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<HttpJob>> incoming;  // guarded by mutex
    bool stopping = false;                           // guarded by mutex
    std::thread thread;
    std::string noProxy = NoProxyList();

    void Wake() { curl_multi_wakeup(multi); }

    void Run() {
        std::vector<std::shared_ptr<HttpJob>> active;
        for (;;) {
            std::vector<std::shared_ptr<HttpJob>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                fresh.swap(incoming);
            }
            for (auto& job : fresh) Start(job, active);

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                HttpJob* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                CURLcode code = msg->data.result;
                for (auto it = active.begin(); it != active.end(); ++it) {
                    if (it->get() != raw) continue;
                    HttpResponse r = Outcome(**it, code);
                    Release(**it);
                    Finish(**it, std::move(r));
                    active.erase(it);
                    break;
                }
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& job : active) {
            Release(*job);
            FinishWithError(*job, "cancelled: the client shut down");
        }
        std::lock_guard lock(mutex);
        for (auto& job : incoming) FinishWithError(*job, "cancelled: the client shut down");
        incoming.clear();
    }

    void Start(const std::shared_ptr<HttpJob>& job, std::vector<std::shared_ptr<HttpJob>>& active) {
        job->easy = curl_easy_init();
        if (!job->easy) {
            FinishWithError(*job, "could not create a transfer");
            return;
        }
        if (!Configure(*job, noProxy) || curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
            curl_easy_cleanup(job->easy);
            job->easy = nullptr;
            curl_slist_free_all(job->headers);
            job->headers = nullptr;
            FinishWithError(*job, "could not set up the transfer for " + job->url);
            return;
        }
        active.push_back(job);
    }

    void Release(HttpJob& job) {
        curl_multi_remove_handle(multi, job.easy);
        curl_easy_cleanup(job.easy);
        job.easy = nullptr;
        curl_slist_free_all(job.headers);
        job.headers = nullptr;
    }
};

bool HttpRequest::IsDone() const {
    if (!job_) return false;
    return job_->tapped ? job_->shown : job_->done.load(std::memory_order_acquire);
}

const HttpResponse& HttpRequest::Response() const {
    static const HttpResponse running = [] {
        HttpResponse r;
        r.error = "still running";
        return r;
    }();
    return IsDone() ? job_->response : running;
}

HttpClient::HttpClient(HttpTap tap) : tap_(tap) {
    if (tap_.play) {
        tap_.record = nullptr;
        for (const HttpExchange& e : *tap_.play) {
            if (e.sequence < 0 || e.sequence > 1'000'000) continue;
            const auto place = static_cast<std::size_t>(e.sequence);
            if (byPlace_.size() <= place) byPlace_.resize(place + 1, nullptr);
            byPlace_[place] = &e;
        }
    }
    std::call_once(g_curlInit, [] {
        g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!g_curlReady) engine::Log::Error("libcurl could not start; web requests will fail");
    });
}

HttpClient::~HttpClient() {
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->Wake();
    worker_->thread.join();
    curl_multi_cleanup(worker_->multi);
}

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
            const HttpExchange* e = byPlace_[static_cast<std::size_t>(job->sequence)];
            if (e->frame > frame) return false;
            job->response = e->response;
        } else {
            if (!job->done.load(std::memory_order_acquire)) return false;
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
    // The run asks what the recording did not: it has left the recorded run. The request stays
    // unanswered, as the network is never asked during a replay.
    ++strays_;
    engine::Log::Warning("Replay: request " + std::to_string(job->sequence) + " (" + method + " " + job->url +
                         ", frame " + std::to_string(frame) + ") " +
                         (e ? "was " + e->method + " " + e->url + " in the recording" : "was not made in the recording") +
                         "; it stays unanswered and the replay may end elsewhere");
}

HttpRequest HttpClient::Send(std::shared_ptr<HttpJob> job) {
    if (tap_.record || tap_.play) {
        job->tapped = true;
        job->sequence = sequence_++;
    }
    if (tap_.play) {
        Serve(job, frame_);
        return HttpRequest(job);
    }
    if (tap_.record) held_.push_back(job);
    if (!job->refusal.empty()) {
        FinishWithError(*job, job->refusal);
        return HttpRequest(job);
    }
    if (job->url.empty()) {
        FinishWithError(*job, "no address to ask");
        return HttpRequest(job);
    }
    if (!g_curlReady) {
        FinishWithError(*job, "libcurl is not available");
        return HttpRequest(job);
    }
    if (!worker_) {
        // Started on first use so programs that never go online never own a thread.
        CURLM* multi = curl_multi_init();
        if (!multi) {
            FinishWithError(*job, "could not start the web client");
            return HttpRequest(job);
        }
        worker_ = std::make_unique<Worker>();
        worker_->multi = multi;
        worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
    }
    {
        std::lock_guard lock(worker_->mutex);
        worker_->incoming.push_back(job);
    }
    worker_->Wake();
    sent_.push_back(job);
    return HttpRequest(job);
}

}  // namespace platform
