// The desktop's transport: libcurl's multi interface on one worker thread.
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "platform/HttpTransport.h"

namespace platform::detail {
namespace {

std::once_flag g_curlInit;
// Written only inside the call_once in Make, so every caller that has passed it reads the final
// value.
bool g_curlReady = false;

// One running exchange; the worker thread's alone.
struct Transfer {
    // Keeps the job's strings alive while libcurl reads them, even if the game drops its handle.
    std::shared_ptr<HttpJob> job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    // Tells Outcome that OnBody stopped the transfer; libcurl itself reports just a failed write.
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Gets the body piece by piece on the worker thread. The size is checked before appending, so with
// a limit of 1000 bytes and 900 held, a piece of 200 is dropped whole. This also covers answers
// whose length was not announced.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t.body.size() + n > t.job->options.maxBodyBytes) {
        t.tooLarge = true;
        return 0;  // libcurl aborts the transfer
    }
    t.body.append(data, n);
    return n;
}

// Loopback never goes through a proxy, whatever the environment says; the user's own exceptions stay.
std::string NoProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        // Setting CURLOPT_NOPROXY overrides the environment variable, so the user's list has to be
        // added by hand. The first non-empty variable wins, the lower-case one before the other.
        if (const char* value = std::getenv(name); value && *value) {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

bool Configure(Transfer& t, const std::string& noProxy) {
    const HttpJob& job = *t.job;
    CURL* e = t.easy;
    bool secure = job.url.rfind("https://", 0) == 0;
    // Zero would mean no time limit to libcurl, so zero and negative values become 1 ms.
    auto ms = static_cast<long>(job.options.timeout.count() > 0 ? job.options.timeout.count() : 1);
    // The chain stops at the first option that fails, and Begin then frees the handle. libcurl
    // copies the strings set here but keeps the plain pointers to `t` and its error buffer, so a
    // Transfer must not move while its handle lives. CURLOPT_PRIVATE lets Run get from a finished
    // handle back to its Transfer.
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
              curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PRIVATE, &t) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_USERAGENT, "Flapstrike") == CURLE_OK;
    // The certificate directory is cleared as well, or authorities found there would still be
    // accepted beside the given file.
    if (ok && !job.trustedCertificates.empty()) {
        ok = curl_easy_setopt(e, CURLOPT_CAINFO, job.trustedCertificates.c_str()) == CURLE_OK &&
             curl_easy_setopt(e, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    // The explicit size lets a body contain zero bytes. libcurl copies neither the body nor the
    // header list, so both must stay until the handle is cleaned up.
    if (ok && job.post) {
        t.headers = curl_slist_append(nullptr, ("Content-Type: " + job.contentType).c_str());
        ok = t.headers != nullptr && curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers) == CURLE_OK &&
             curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.postBody.size())) == CURLE_OK &&
             curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.postBody.c_str()) == CURLE_OK;
    }
    return ok;
}

// Must run before Release, as it still queries the easy handle. A 404 is CURLE_OK here: the
// exchange worked, and the status tells the rest.
HttpResponse Outcome(Transfer& t, CURLcode code) {
    HttpResponse r;
    if (code == CURLE_OK) {
        r.networkError = false;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(t.body);
        return r;
    }
    r.networkError = true;
    // The code covers a length announced as too large, the flag one that OnBody found while
    // counting.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "answer larger than " + std::to_string(t.job->options.maxBodyBytes) + " bytes";
    } else {
        r.error = curl_easy_strerror(code);
        if (t.errorBuffer[0] != '\0') {
            r.error += ": ";
            r.error += t.errorBuffer;
        }
    }
    return r;
}

// Start queues jobs under the mutex and the worker takes them from there. The multi handle belongs
// to the worker while it runs, except for curl_multi_wakeup, which other threads may call.
class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(CURLM* multi) : multi_(multi), thread_([this] { Run(); }) {}

    ~CurlTransport() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // Without the wake-up the worker could sleep in its poll for up to a second before it sees
        // the flag. The join comes before the cleanup because Run uses the multi handle to its
        // end.
        curl_multi_wakeup(multi_);
        thread_.join();
        curl_multi_cleanup(multi_);
    }

    void Start(std::shared_ptr<HttpJob> job) override {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(job));
        }
        curl_multi_wakeup(multi_);
    }

private:
    void Run() {
        std::vector<std::unique_ptr<Transfer>> active;
        for (;;) {
            std::vector<std::shared_ptr<HttpJob>> fresh;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                // Swapping keeps the lock short: transfers are set up without making Start wait.
                fresh.swap(incoming_);
            }
            for (auto& job : fresh) Begin(std::move(job), active);

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied now because the message is no longer valid once Release removes the
                // handle.
                CURLcode code = msg->data.result;
                for (auto it = active.begin(); it != active.end(); ++it) {
                    if (it->get() != raw) continue;
                    HttpResponse r = Outcome(**it, code);
                    Release(**it);
                    // Finish comes after Outcome has taken the body and before the erase, which
                    // destroys the Transfer and its hold on the job.
                    Finish(*(*it)->job, std::move(r));
                    active.erase(it);
                    break;
                }
            }
            // Returns on socket activity, a wake-up or after at most 1000 ms. A wake-up sent just
            // before the call is not lost; it makes the poll return at once.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : active) {
            Release(*t);
            FinishWithError(*t->job, "cancelled: the client shut down");
        }
        // Jobs queued after the last swap never became transfers, but they must end too, or their
        // handles would stay unfinished.
        std::lock_guard lock(mutex_);
        for (auto& job : incoming_) FinishWithError(*job, "cancelled: the client shut down");
        incoming_.clear();
    }

    void Begin(std::shared_ptr<HttpJob> job, std::vector<std::unique_ptr<Transfer>>& active) {
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        t->easy = curl_easy_init();
        if (!t->easy) {
            FinishWithError(*t->job, "could not create a transfer");
            return;
        }
        // On failure the handle is not part of the multi handle, so it is freed directly instead
        // of through Release. Freeing a null header list does nothing.
        if (!Configure(*t, noProxy_) || curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
            curl_easy_cleanup(t->easy);
            curl_slist_free_all(t->headers);
            FinishWithError(*t->job, "could not set up the transfer for " + t->job->url);
            return;
        }
        active.push_back(std::move(t));
    }

    // The order matters: a handle leaves the multi handle before its cleanup, and the header list
    // goes last because the handle refers to it.
    void Release(Transfer& t) {
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }

    CURLM* multi_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<HttpJob>> incoming_;  // guarded by mutex_
    bool stopping_ = false;                           // guarded by mutex_
    std::string noProxy_ = NoProxyList();
    std::thread thread_;  // last: it starts once everything it reads is in place
};

}  // namespace

std::unique_ptr<HttpTransport> HttpTransport::Make(std::string& why) {
    // A failed start is remembered: the lambda returns normally, so it does not run again and
    // later calls go straight to the error.
    std::call_once(g_curlInit, [] {
        g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!g_curlReady) engine::Log::Error("libcurl could not start; web requests will fail");
    });
    if (!g_curlReady) {
        why = "libcurl is not available";
        return nullptr;
    }
    CURLM* multi = curl_multi_init();
    if (!multi) {
        why = "could not start the web client";
        return nullptr;
    }
    // The transport owns the multi handle from here and cleans it up in its destructor.
    return std::make_unique<CurlTransport>(multi);
}

}  // namespace platform::detail
