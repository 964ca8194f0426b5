// The browser's transport: the page's own fetch, answered between frames on the main thread. The
// browser applies its own rules on top of ours (what a page may reach, certificates).
#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

#include "platform/HttpTransport.h"

namespace platform::detail {
namespace {

class FetchTransport;

// One running exchange: what the browser's callbacks need to find their request again.
struct Transfer {
    FetchTransport* owner = nullptr;
    std::shared_ptr<HttpJob> job;
    std::string contentType;
    const char* headers[3] = {nullptr, nullptr, nullptr};
    emscripten_fetch_t* fetch = nullptr;
};

class FetchTransport final : public HttpTransport {
public:
    ~FetchTransport() override {
        for (auto& t : active_) {
            // Closing a running fetch aborts it, and its callbacks are not called any more.
            if (t->fetch) emscripten_fetch_close(t->fetch);
            FinishWithError(*t->job, "cancelled: the client shut down");
        }
    }

    void Start(std::shared_ptr<HttpJob> job) override {
        auto t = std::make_unique<Transfer>();
        t->owner = this;
        t->job = std::move(job);
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, t->job->post ? "POST" : "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        const auto ms = t->job->options.timeout.count();
        attr.timeoutMSecs = static_cast<unsigned long>(ms > 0 ? ms : 1);
        attr.userData = t.get();
        attr.onsuccess = &FetchTransport::Ended;
        attr.onerror = &FetchTransport::Ended;
        if (t->job->post) {
            t->contentType = t->job->contentType;
            t->headers[0] = "Content-Type";
            t->headers[1] = t->contentType.c_str();
            attr.requestHeaders = t->headers;
            attr.requestData = t->job->postBody.data();
            attr.requestDataSize = t->job->postBody.size();
        }
        Transfer* raw = t.get();
        active_.push_back(std::move(t));
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, raw->job->url.c_str());
        // A fetch may end before it returns; then its transfer is gone already.
        if (!Running(raw)) return;
        raw->fetch = fetch;
        if (!fetch) {
            HttpResponse r;
            r.error = "could not set up the transfer for " + raw->job->url;
            Done(raw, std::move(r));
        }
    }

private:
    static void Ended(emscripten_fetch_t* fetch) {
        auto* t = static_cast<Transfer*>(fetch->userData);
        HttpResponse r;
        const HttpJob& job = *t->job;
        if (fetch->status == 0) {
            // No answer at all: refused, unreachable, timed out, or stopped by the browser.
            r.error = fetch->readyState == 4 && fetch->statusText[0] != '\0' ? fetch->statusText
                                                                              : "no answer from " + job.url;
        } else if (static_cast<std::size_t>(fetch->numBytes) > job.options.maxBodyBytes) {
            r.error = "answer larger than " + std::to_string(job.options.maxBodyBytes) + " bytes";
        } else {
            r.networkError = false;
            r.status = fetch->status;
            r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        }
        t->fetch = nullptr;
        emscripten_fetch_close(fetch);
        t->owner->Done(t, std::move(r));
    }

    void Done(Transfer* t, HttpResponse r) {
        Finish(*t->job, std::move(r));
        std::erase_if(active_, [t](const std::unique_ptr<Transfer>& a) { return a.get() == t; });
    }

    bool Running(const Transfer* t) const {
        for (const auto& a : active_) {
            if (a.get() == t) return true;
        }
        return false;
    }

    std::vector<std::unique_ptr<Transfer>> active_;
};

}  // namespace

std::unique_ptr<HttpTransport> HttpTransport::Make(std::string&) { return std::make_unique<FetchTransport>(); }

}  // namespace platform::detail
