#pragma once
// Inside the web client: one request as the client and its transport share it, and the transport
// that carries requests (libcurl on a worker thread on the desktop, the browser's own fetch in a
// page). Only the client's and the transports' sources include this.
#include <atomic>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace platform::detail {

struct HttpJob {
    std::string url;
    HttpGetOptions options;
    bool post = false;
    std::string postBody;
    std::string contentType;
    // A PEM file whose certificates alone are trusted for https (the client's TrustOnly); empty: the
    // system's. A browser keeps its own trust and cannot be told otherwise.
    std::string trustedCertificates;
    std::atomic<bool> done{false};
    HttpResponse response;  // written by the transport before `done`, read by the main thread after it
    std::string refusal;    // set when the request is refused before it is sent

    // Main thread only. A tapped request shows its answer once the client lets it through.
    bool tapped = false;
    bool shown = false;
    long long sequence = 0;
};

void Finish(HttpJob& job, HttpResponse response);
void FinishWithError(HttpJob& job, std::string why);

class HttpTransport {
public:
    // The platform's transport, or null with the reason when it cannot work at all.
    static std::unique_ptr<HttpTransport> Make(std::string& why);
    // Ends what is still running as network errors ("cancelled: the client shut down").
    virtual ~HttpTransport() = default;
    // Starts the exchange; it ends by Finish or FinishWithError, from any thread.
    virtual void Start(std::shared_ptr<HttpJob> job) = 0;
};

}  // namespace platform::detail
