#pragma once
// The server's side of every connection, event-driven: a connection waiting for its client holds
// its socket and a few hundred bytes, never a thread, so idle and slow clients cannot crowd out the
// rest. Threads run only what has arrived: a request's head to screen, a whole request to answer,
// an answer to send. Requests pipelined on one connection are answered one after another, in order.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <httplib.h>  // the request and answer types every handler takes

#include "server/Limits.h"

namespace server {

class TlsCertificates;

// One request and its answer, as the server's steps see them.
struct Exchange {
    httplib::Request req;
    httplib::Response res;
    // When the request's head had arrived.
    std::chrono::steady_clock::time_point start;
    // The pattern of the route that answered; null when none did.
    const std::string* route = nullptr;
    // The body bytes taken; a longer body is refused with 413, whatever its encoding.
    std::size_t bodyLimit = kMaxBodyBytes;
    // Answered on the connection's own thread rather than handed to a worker (set by the screen).
    bool quick = false;
};

struct ExchangeSteps {
    // With the head alone: true when it answered the request itself (the body is then not read and
    // the connection ends with the answer); otherwise it may set the body limit.
    std::function<bool(Exchange&)> screen;
    // With the whole request: fills the answer. On a worker unless the screen called it quick; a
    // worker may wait (the store) while the connections go on.
    std::function<void(Exchange&)> answer;
    // A request refused before it could be read whole (400, 413, 431; res.status set): gives the
    // answer its body.
    std::function<void(Exchange&)> refused;
    // Once the answer has gone, or could not be sent.
    std::function<void(const Exchange&)> done;
};

// One for each of this machine's processors, up to sixteen.
std::size_t DefaultLoops();

struct ListenerSettings {
    // HTTPS with these certificates (none: plain HTTP).
    TlsCertificates* tls = nullptr;
    // Threads that read requests, answer the quick ones and send answers, each serving its share of
    // the connections.
    std::size_t loops = DefaultLoops();
    // Threads that answer the requests that may wait; one waiting holds one.
    std::size_t workers = 32;
    std::size_t maxHeaderBytes = kMaxHeaderBytes;
    std::size_t maxHeaderFields = kMaxHeaderFields;
    std::size_t maxRequestsPerConnection = kMaxRequestsPerConnection;
    // A new connection's first request (and its TLS handshake), and every request once begun, must
    // arrive whole within this; a kept-alive connection may wait this long for its next one.
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds keepAliveTimeout{5000};
    std::chrono::milliseconds writeTimeout{10000};
    // On Stop(): how long requests already begun have to finish before their connections are cut.
    std::chrono::milliseconds stopGrace{1000};
};

class Listener {
public:
    Listener(ListenerSettings settings, ExchangeSteps steps);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Port 0 picks a free one. Never shares a port another socket listens on. False with a short
    // reason (the system's) in `error`.
    bool Bind(const std::string& host, int port, std::string& error);
    int Port() const;
    // Serves until Stop(), on the calling thread, settings.loops - 1 more and the workers; false
    // when it was never bound.
    bool Run();
    // From any thread, before or during Run(): refuses new connections, closes at once those with
    // no request in flight (idle, or part-way through a head), lets requests whose head has come
    // finish within stopGrace, then cuts what is left. Run() returns when no connection is left.
    void Stop();
    bool IsRunning() const;

    // What the connections share (Listener.cpp).
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Raises this process's limit of open files to the most it may have: each connection is one.
void RaiseOpenFileLimit();

}  // namespace server
