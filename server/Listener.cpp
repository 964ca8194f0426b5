#include "server/Listener.h"

#include <sys/resource.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/Http.h"
#include "server/Tls.h"
#include "server/TlsStream.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t DefaultLoops() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16); }

namespace {

// What a refused connection may still send, read and dropped so the refusal reaches its client
// instead of being wiped out by a reset: a client that sent a body we did not want is still
// sending it.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr std::chrono::milliseconds kLinger{1000};

// The query string into the request's parameters, as a form encodes them.
void ParseQuery(std::string_view query, httplib::Params& params) {
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            params.emplace(UrlDecoded(pair.substr(0, equals), true),
                           equals == std::string_view::npos ? std::string() : UrlDecoded(pair.substr(equals + 1), true));
        }
        query.remove_prefix(std::min(query.size(), end + 1));
    }
}

bool HasNoBody(int status) { return status / 100 == 1 || status == 204 || status == 304; }

void Respond(Exchange& ex, const ExchangeSteps& steps) {
    try {
        steps.answer(ex);
    } catch (...) {
        ex.res = httplib::Response();
        ex.res.status = 500;
        steps.refused(ex);
    }
}

}  // namespace

// A connection as the listener keeps it: something it can ask to end.
class ConnectionBase {
public:
    virtual ~ConnectionBase() = default;
    // now: cut it; otherwise end it once its request in hand (if any) is answered.
    virtual void Shut(bool now) = 0;
};

struct Listener::Impl {
    Impl(ListenerSettings s, ExchangeSteps st)
        : settings(std::move(s)), steps(std::move(st)), loops(MakeLoops(settings.loops)), control(*loops.front()) {
        if (settings.tls) {
            tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
            settings.tls->Setup(*tls->native_handle());
        }
    }

    static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(std::size_t count) {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (std::size_t i = 0; i < std::max<std::size_t>(1, count); ++i) made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    // Declared before the loops: connections that end while they are torn down still find these.
    ListenerSettings settings;
    ExchangeSteps steps;
    std::mutex mutex;
    std::unordered_map<const ConnectionBase*, std::weak_ptr<ConnectionBase>> open;

    // Each connection lives on one loop, run by one thread; the first also holds the listening
    // socket and the stop's timers.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    std::size_t next = 0;
    asio::io_context& control;
    tcp::acceptor acceptor{control};
    asio::steady_timer acceptRetry{control};
    asio::steady_timer stopDeadline{control};
    // Where requests are answered: a handler that waits on the store holds one of these, never a loop.
    std::optional<asio::thread_pool> workers;
    std::unique_ptr<asio::ssl::context> tls;
    std::atomic<bool> bound{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    int port = 0;

    void Accept();
    void OnAccept(error_code ec, tcp::socket socket);
    void Adopt(const std::shared_ptr<ConnectionBase>& connection) {
        std::lock_guard lock(mutex);
        open.emplace(connection.get(), connection);
    }
    void Forget(const ConnectionBase* connection) {
        bool last = false;
        {
            std::lock_guard lock(mutex);
            open.erase(connection);
            last = stopping && open.empty();
        }
        if (last) asio::post(control, [this] { stopDeadline.cancel(); });
    }
    std::vector<std::shared_ptr<ConnectionBase>> Connections() {
        std::vector<std::shared_ptr<ConnectionBase>> all;
        std::lock_guard lock(mutex);
        for (const auto& [key, weak] : open) {
            if (auto c = weak.lock()) all.push_back(std::move(c));
        }
        return all;
    }
    void BeginStop() {
        error_code ignored;
        acceptor.close(ignored);
        acceptRetry.cancel();
        // Each loop ends once its last connection has.
        keep.clear();
        const auto all = Connections();
        for (const auto& c : all) c->Shut(false);
        if (all.empty()) return;
        stopDeadline.expires_after(settings.stopGrace);
        stopDeadline.async_wait([this](error_code ec) {
            if (ec) return;
            for (const auto& c : Connections()) c->Shut(true);
        });
    }
    static void Loop(asio::io_context& io) {
        for (;;) {
            try {
                io.run();
                return;
            } catch (const std::exception&) {
                // A step that threw past its own guard loses its connection, not the server.
            }
        }
    }
};

namespace {

template <class Stream>
class ClientConnection : public ConnectionBase, public std::enable_shared_from_this<ClientConnection<Stream>> {
public:
    ClientConnection(Listener::Impl& owner, Stream stream, std::string remoteAddr, int remotePort)
        : owner_(owner),
          stream_(std::move(stream)),
          buffer_(owner.settings.maxHeaderBytes + 8192),
          remoteAddr_(std::move(remoteAddr)),
          remotePort_(remotePort) {}
    ~ClientConnection() override { owner_.Forget(this); }

    void Start() {
        if constexpr (kTls) {
            Lowest().expires_after(owner_.settings.requestTimeout);
            stream_.async_handshake(Bind(&ClientConnection::OnHandshake));
        } else {
            ReadHead();
        }
    }

    void Shut(bool now) override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this(), now] {
            self->stopping_ = true;
            // Between requests, part-way through a request's head, not yet past its handshake or
            // past its last answer, it has no request in flight: nothing the client awaits is lost.
            const bool idle = self->state_ == State::Waiting || self->state_ == State::Handshake || self->state_ == State::Closing;
            if (now || idle) self->Close();
        });
    }

private:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;
    // Waiting: for a request's head (none of it yet, or part). Reading: its body.
    enum class State { Handshake, Waiting, Reading, Answering, Writing, Closing, Closed };

    template <class F>
    auto Bind(F f) {
        return beast::bind_front_handler(f, this->shared_from_this());
    }
    // What times the connection's steps out and closes it: the TCP stream, or the TLS one itself.
    auto& Lowest() { return beast::get_lowest_layer(stream_); }

    void OnHandshake(error_code ec) {
        if (ec) return Close();
        ReadHead();
    }

    void ReadHead() {
        if (stopping_ && buffer_.size() == 0) return Close();
        const bool fresh = served_ == 0 && buffer_.size() == 0;
        state_ = State::Waiting;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(owner_.settings.maxHeaderBytes));
        // The parser holds a declared length to its body limit as the head ends, before the screen
        // has chosen the route's (which may be above the parser's own 1 MB): the largest until then
        // (an empty limit would refuse every length). The screen refuses a length past the route's,
        // and the body is read under that limit.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        Lowest().expires_after(fresh || buffer_.size() > 0 ? owner_.settings.requestTimeout : owner_.settings.keepAliveTimeout);
        http::async_read_header(stream_, buffer_, *parser_, Bind(&ClientConnection::OnHead));
    }

    void OnHead(error_code ec, std::size_t) {
        if (ec) return Failed(ec);
        state_ = State::Reading;
        const auto& head = parser_->get();
        if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) > owner_.settings.maxHeaderFields) return Refuse(431);
        const std::string_view target(head.target().data(), head.target().size());
        if (target.empty() || target.front() != '/') return Refuse(400);
        ex_ = std::make_unique<Exchange>();
        ex_->start = std::chrono::steady_clock::now();
        httplib::Request& req = ex_->req;
        req.method = std::string(head.method_string());
        req.version = head.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
        req.target = std::string(target);
        const std::size_t query = target.find('?');
        req.path = UrlDecoded(target.substr(0, query), false);
        if (query != std::string_view::npos) ParseQuery(target.substr(query + 1), req.params);
        for (const auto& field : head) req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        req.remote_addr = remoteAddr_;
        req.remote_port = remotePort_;
        version_ = head.version();
        keepAlive_ = head.keep_alive();
        if (owner_.steps.screen(*ex_)) {
            keepAlive_ = false;
            return Write();
        }
        parser_->body_limit(static_cast<std::uint64_t>(ex_->bodyLimit));
        if (parser_->is_done()) return Answer();
        if (version_ >= 11 && beast::iequals(head[http::field::expect], "100-continue")) {
            // The client waits for this before it sends the body it announced.
            continue_.emplace(http::status::continue_, version_);
            Lowest().expires_after(owner_.settings.writeTimeout);
            return http::async_write(stream_, *continue_, Bind(&ClientConnection::OnContinue));
        }
        ReadBody();
    }

    void OnContinue(error_code ec, std::size_t) {
        continue_.reset();
        if (ec) return Close();
        ReadBody();
    }

    void ReadBody() {
        Lowest().expires_after(owner_.settings.requestTimeout);
        http::async_read(stream_, buffer_, *parser_, Bind(&ClientConnection::OnBody));
    }

    void OnBody(error_code ec, std::size_t) {
        if (ec) return Failed(ec);
        ex_->req.body = std::move(parser_->get().body());
        Answer();
    }

    // A quick answer here, at once: a hand-over to a worker and back costs more than it does.
    // Otherwise on a worker, where the handler may wait while this connection's loop serves others;
    // only the exchange is touched there, and the answer comes back to the loop to be sent.
    void Answer() {
        state_ = State::Answering;
        parser_.reset();
        if (ex_->quick) {
            Respond(*ex_, owner_.steps);
            return Write();
        }
        // The loop waits for the answer even when it has nothing else to do (a stop).
        asio::post(*owner_.workers, [self = this->shared_from_this(), work = asio::make_work_guard(stream_.get_executor())] {
            Respond(*self->ex_, self->owner_.steps);
            asio::post(self->stream_.get_executor(), [self] { self->Write(); });
        });
    }

    // A read that ended without a whole request.
    void Failed(error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return Refuse(431);
        if (ec == http::error::body_limit) return Refuse(413);
        if (ec.category() == http::make_error_code(http::error::end_of_stream).category() && ec != http::error::end_of_stream &&
            ec != http::error::partial_message) {
            return Refuse(400);
        }
        // Gone, timed out or cut: there is no one to answer.
        Close();
    }

    void Refuse(int status) {
        if (!ex_) {
            ex_ = std::make_unique<Exchange>();
            ex_->start = std::chrono::steady_clock::now();
        }
        parser_.reset();
        ex_->res = httplib::Response();
        ex_->res.status = status;
        owner_.steps.refused(*ex_);
        keepAlive_ = false;
        Write();
    }

    void Write() {
        if (state_ == State::Closed) {
            // Cut while it was being answered (a stop past its grace).
            owner_.steps.done(*ex_);
            ex_.reset();
            return;
        }
        state_ = State::Writing;
        httplib::Response& res = ex_->res;
        if (res.status < 0) res.status = 200;
        if (res.get_header_value("Connection") == "close") keepAlive_ = false;
        const bool keep = keepAlive_ && !stopping_ && !owner_.stopping && served_ + 1 < owner_.settings.maxRequestsPerConnection;
        auto& out = answer_.emplace();
        out.version(version_);
        out.result(static_cast<unsigned>(res.status));
        for (const auto& [name, value] : res.headers) {
            if (beast::iequals(name, "Content-Length") || beast::iequals(name, "Connection")) continue;
            out.insert(name, value);
        }
        if (!HasNoBody(res.status)) {
            out.content_length(res.body.size());
            // A HEAD is told the size of what a GET would get.
            if (ex_->req.method != "HEAD") out.body() = std::move(res.body);
        }
        out.keep_alive(keep);
        keepAlive_ = keep;
        Lowest().expires_after(owner_.settings.writeTimeout);
        http::async_write(stream_, out, Bind(&ClientConnection::OnWrite));
    }

    void OnWrite(error_code ec, std::size_t) {
        ++served_;
        // The log and the figures count what was sent.
        if (!answer_->body().empty()) ex_->res.body = std::move(answer_->body());
        answer_.reset();
        owner_.steps.done(*ex_);
        ex_.reset();
        if (ec) return Close();
        if (!keepAlive_) return Linger();
        // An idle connection keeps no buffer.
        if (buffer_.size() == 0) buffer_.shrink_to_fit();
        ReadHead();
    }

    // Ends the connection after its last answer: says so, then reads and drops what the client
    // still sends for a little while.
    void Linger() {
        state_ = State::Closing;
        if (owner_.stopping) return Close();
        Lowest().expires_after(kLinger);
        if constexpr (kTls) {
            stream_.async_shutdown([self = this->shared_from_this()](error_code) { self->Close(); });
        } else {
            error_code ignored;
            Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
            drain_ = std::make_unique<char[]>(kDrainChunk);
            Drain();
        }
    }

    void Drain() {
        Lowest().async_read_some(asio::buffer(drain_.get(), kDrainChunk), [self = this->shared_from_this()](error_code ec, std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > kLingerBytes || self->state_ == State::Closed) return self->Close();
            self->Drain();
        });
    }

    void Close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().close();
    }

    static constexpr std::size_t kDrainChunk = 4096;

    Listener::Impl& owner_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::unique_ptr<Exchange> ex_;
    std::optional<http::response<http::string_body>> answer_;
    std::optional<http::response<http::empty_body>> continue_;
    std::unique_ptr<char[]> drain_;
    std::string remoteAddr_;
    int remotePort_ = 0;
    State state_ = kTls ? State::Handshake : State::Waiting;
    unsigned version_ = 11;
    bool keepAlive_ = true;
    bool stopping_ = false;
    std::size_t served_ = 0;
    std::size_t drained_ = 0;
};

}  // namespace

void Listener::Impl::Accept() {
    asio::io_context& loop = *loops[next++ % loops.size()];
    acceptor.async_accept(loop, [this](error_code ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void Listener::Impl::OnAccept(error_code ec, tcp::socket socket) {
    if (stopping || ec == asio::error::operation_aborted) return;
    if (ec) {
        // Out of files or memory: the waiting clients stay queued until some connections end.
        acceptRetry.expires_after(std::chrono::milliseconds(100));
        acceptRetry.async_wait([this](error_code waited) {
            if (!waited && !stopping) Accept();
        });
        return;
    }
    // Small answers go out at once: without this each one on a kept-alive connection waits for the
    // client's delayed acknowledgement (about 40 ms).
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    const tcp::endpoint peer = socket.remote_endpoint(ignored);
    std::string address = peer.address().to_string(ignored);
    if (peer.address().is_v6() && peer.address().to_v6().is_v4_mapped()) {
        address = peer.address().to_v6().to_v4().to_string(ignored);
    }
    if (tls) {
        auto c = std::make_shared<ClientConnection<TlsStream>>(
            *this, TlsStream(std::move(socket), tls->native_handle()), std::move(address), peer.port());
        Adopt(c);
        c->Start();
    } else {
        auto c = std::make_shared<ClientConnection<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)),
                                                                       std::move(address), peer.port());
        Adopt(c);
        c->Start();
    }
    Accept();
}

Listener::Listener(ListenerSettings settings, ExchangeSteps steps) : impl_(std::make_unique<Impl>(std::move(settings), std::move(steps))) {}

Listener::~Listener() {
    Stop();
    // What the stop left queued runs to its end here, so nothing outlives the listener.
    if (!impl_->running) {
        impl_->keep.clear();
        for (auto& loop : impl_->loops) {
            loop->restart();
            Impl::Loop(*loop);
        }
    }
}

bool Listener::Bind(const std::string& host, int port, std::string& error) {
    error_code ec;
    tcp::resolver resolver(impl_->control);
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const auto& entry : found) {
        tcp::acceptor& a = impl_->acceptor;
        a.close(ec);
        a.open(entry.endpoint().protocol(), ec);
        if (ec) continue;
        // A restarted server may take its port back from connections still closing, but it never
        // shares a port with one that listens (no SO_REUSEPORT).
        a.set_option(tcp::acceptor::reuse_address(true), ec);
        a.bind(entry.endpoint(), ec);
        if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) continue;
        impl_->port = a.local_endpoint(ec).port();
        impl_->bound = true;
        return true;
    }
    error = ec ? ec.message() : "no address to listen on";
    impl_->acceptor.close(ec);
    return false;
}

int Listener::Port() const { return impl_->port; }

bool Listener::Run() {
    if (!impl_->bound) return false;
    RaiseOpenFileLimit();
    impl_->workers.emplace(std::max<std::size_t>(1, impl_->settings.workers));
    for (auto& loop : impl_->loops) impl_->keep.push_back(asio::make_work_guard(*loop));
    impl_->running = true;
    asio::post(impl_->control, [impl = impl_.get()] {
        if (!impl->stopping) impl->Accept();
    });
    std::vector<std::thread> more;
    for (std::size_t i = 1; i < impl_->loops.size(); ++i) more.emplace_back([loop = impl_->loops[i].get()] { Impl::Loop(*loop); });
    Impl::Loop(impl_->control);
    for (std::thread& t : more) t.join();
    impl_->workers->join();
    impl_->running = false;
    return true;
}

void Listener::Stop() {
    if (impl_->stopping.exchange(true)) return;
    asio::post(impl_->control, [impl = impl_.get()] { impl->BeginStop(); });
}

bool Listener::IsRunning() const { return impl_->running && !impl_->stopping; }

}  // namespace server
