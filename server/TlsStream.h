#pragma once
// An HTTPS connection's stream: TLS straight on the socket, OpenSSL reading from and writing to it
// itself. A connection waiting for its client then holds its socket and the TLS session's own state
// (a few kilobytes), no record buffers: OpenSSL gives its own back while nothing is in them, and
// there are no others (a stream that hands records through memory keeps two pairs, about 68 KB, for
// as long as the connection lives). Reads, writes, the handshake and the shutdown wait on the
// socket when TLS asks, under a deadline set as on a TCP stream (expires_after), one operation at a
// time.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/core/error.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>

struct ssl_st;
struct ssl_ctx_st;

namespace server {

class TlsStream {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;
    using error_code = boost::system::error_code;

    // Serves TLS on `socket` with the settings and certificates of `context`.
    TlsStream(boost::asio::ip::tcp::socket socket, ssl_ctx_st* context);
    ~TlsStream();
    TlsStream(TlsStream&&) = default;
    TlsStream& operator=(TlsStream&&) = delete;

    executor_type get_executor() { return impl_->socket.get_executor(); }
    boost::asio::ip::tcp::socket& socket() { return impl_->socket; }
    // The operations begun from now on, and one under way, end with a time-out past this.
    void expires_after(std::chrono::steady_clock::duration wait);
    // Cuts the connection: an operation under way ends with operation_aborted.
    void close();

    template <class Handler>
    void async_handshake(Handler&& handler) {
        Drive(impl_, [](Impl& s) { return s.Handshake(); },
              [h = std::decay_t<Handler>(std::forward<Handler>(handler))](error_code ec, std::size_t) mutable { h(ec); });
    }
    // Says the connection ends (close_notify), then reads and drops what the client still sends
    // until it says the same or goes.
    template <class Handler>
    void async_shutdown(Handler&& handler) {
        Drive(impl_, [](Impl& s) { return s.Shutdown(); },
              [h = std::decay_t<Handler>(std::forward<Handler>(handler))](error_code ec, std::size_t) mutable { h(ec); });
    }
    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        boost::asio::mutable_buffer first;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
            if (boost::asio::mutable_buffer(*it).size() > 0) {
                first = *it;
                break;
            }
        }
        Drive(impl_, [first](Impl& s) { return s.Read(first); }, std::forward<Handler>(handler));
    }
    // At most one record's worth, gathered into one piece when it comes in several (an answer's
    // head is many small ones): one record and one write to the socket each time.
    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
        const auto prefix = boost::beast::buffers_prefix(kRecord, buffers);
        const std::size_t size = boost::asio::buffer_size(prefix);
        boost::asio::const_buffer piece;
        for (auto it = boost::asio::buffer_sequence_begin(prefix); it != boost::asio::buffer_sequence_end(prefix); ++it) {
            if (boost::asio::const_buffer(*it).size() > 0) {
                piece = *it;
                break;
            }
        }
        std::shared_ptr<char[]> gathered;
        if (piece.size() < size) {
            gathered.reset(new char[size]);
            boost::asio::buffer_copy(boost::asio::buffer(gathered.get(), size), prefix);
            piece = boost::asio::const_buffer(gathered.get(), size);
        }
        Drive(impl_, [piece, gathered](Impl& s) { return s.Write(piece); }, std::forward<Handler>(handler));
    }

private:
    static constexpr std::size_t kRecord = 16 * 1024;

    // What one try of an operation came to: done (with its outcome), or waiting for the socket.
    struct Step {
        enum class Want { Done, Read, Write } want = Want::Done;
        error_code ec;
        std::size_t bytes = 0;
    };

    struct Impl {
        Impl(boost::asio::ip::tcp::socket s, ssl_ctx_st* context);
        ~Impl();
        Step Handshake();
        Step Shutdown();
        Step Read(boost::asio::mutable_buffer into);
        Step Write(boost::asio::const_buffer from);
        // SSL's answer to a call that did not succeed, as a step.
        Step Asked(int result);
        // The deadline's timer waits while the socket does; false when the deadline has passed.
        bool Arm(const std::shared_ptr<Impl>& self);

        boost::asio::ip::tcp::socket socket;
        boost::asio::steady_timer timer;
        ssl_st* ssl = nullptr;
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
        std::chrono::steady_clock::time_point armedFor = std::chrono::steady_clock::time_point::max();
        bool armed = false;
        bool waiting = false;
        bool timedOut = false;
        bool shutSent = false;
    };

    // Tries `attempt` until it is done, waiting on the socket whenever TLS asks to; the handler is
    // never called from within the call that began the operation.
    template <class Attempt, class Handler>
    static void Drive(const std::shared_ptr<Impl>& impl, Attempt attempt, Handler&& handler) {
        Continue(impl, std::move(attempt), std::decay_t<Handler>(std::forward<Handler>(handler)), true);
    }

    template <class Attempt, class Handler>
    static void Continue(const std::shared_ptr<Impl>& impl, Attempt attempt, Handler handler, bool first) {
        Step step = impl->socket.is_open() ? attempt(*impl) : Step{Step::Want::Done, boost::asio::error::operation_aborted, 0};
        if (step.want != Step::Want::Done && !impl->Arm(impl)) step = {Step::Want::Done, boost::beast::error::timeout, 0};
        if (step.want == Step::Want::Done) {
            if (first) {
                boost::asio::post(impl->socket.get_executor(),
                                  [handler = std::move(handler), step]() mutable { handler(step.ec, step.bytes); });
            } else {
                handler(step.ec, step.bytes);
            }
            return;
        }
        impl->waiting = true;
        const auto what = step.want == Step::Want::Read ? boost::asio::socket_base::wait_read : boost::asio::socket_base::wait_write;
        impl->socket.async_wait(what, [impl, attempt = std::move(attempt), handler = std::move(handler)](error_code ec) mutable {
            impl->waiting = false;
            if (impl->timedOut) ec = boost::beast::error::timeout;
            if (ec) return handler(ec, std::size_t{0});
            Continue(impl, std::move(attempt), std::move(handler), false);
        });
    }

    std::shared_ptr<Impl> impl_;
};

}  // namespace server
