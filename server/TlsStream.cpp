/*
 * Runs the server side of one TLS session on a non-blocking socket, through a small BIO that lets
 * OpenSSL send and receive on the descriptor. Handshake, Read, Write and Shutdown each go as far
 * as the socket allows and return a Step: finished with an outcome, or waiting for the socket to
 * be readable or writable. The header's Continue waits and repeats the same attempt, while Arm
 * keeps that wait under the deadline; waiting and timedOut are how the two tell each other what
 * happened.
 */
#include "server/TlsStream.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/ssl/error.hpp>

#include <cerrno>
#include <cstdint>

namespace server {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// The socket as OpenSSL's source and sink, sent to without SIGPIPE: a client that has gone must
// not end the server. The descriptor is the BIO's data.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

bool Again() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

int SocketWrite(BIO* bio, const char* data, int size) {
    // A flag left from an earlier try would make a real failure look like a wait.
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(SocketOf(bio), data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && Again()) BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int SocketRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(SocketOf(bio), data, static_cast<std::size_t>(size), 0);
    if (n < 0 && Again()) BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// OpenSSL flushes after handshake messages and fails if that fails; nothing is buffered here, so a
// flush has nothing left to do.
long SocketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketCreate(BIO* bio) {
    // OpenSSL refuses to read or write through a BIO not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "flapstrike socket");
        BIO_meth_set_write(m, SocketWrite);
        BIO_meth_set_read(m, SocketRead);
        BIO_meth_set_ctrl(m, SocketControl);
        BIO_meth_set_create(m, SocketCreate);
        return m;
    }();
    return method;
}

// What OpenSSL's queue says went wrong, taken off it so it cannot be blamed on another connection
// served next on this thread.
error_code TakeSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code ? error_code(static_cast<int>(code), asio::error::get_ssl_category()) : error_code(asio::ssl::error::stream_truncated);
}

}  // namespace

TlsStream::Impl::Impl(asio::ip::tcp::socket s, SSL_CTX* context) : socket(std::move(s)), timer(socket.get_executor()) {
    error_code ignored;
    // A blocking recv would hold the thread; this way it returns EAGAIN, which becomes Want::Read.
    socket.non_blocking(true, ignored);
    ssl = SSL_new(context);
    BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
    if (!bio) {
        // ssl may be null here, which SSL_free accepts. The closed socket makes Continue end each
        // operation before it touches the null ssl.
        SSL_free(ssl);
        ssl = nullptr;
        socket.close(ignored);
        return;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket.native_handle())));
    // With one BIO for both directions SSL takes its single reference, so SSL_free in the
    // destructor frees the BIO too; the descriptor stays the socket's to close.
    SSL_set_bio(ssl, bio, bio);
    SSL_set_accept_state(ssl);
}

TlsStream::Impl::~Impl() { SSL_free(ssl); }

TlsStream::Step TlsStream::Impl::Asked(int result) {
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ: return {Step::Want::Read, {}, 0};
        case SSL_ERROR_WANT_WRITE: return {Step::Want::Write, {}, 0};
        case SSL_ERROR_ZERO_RETURN: ERR_clear_error(); return {Step::Want::Done, asio::error::eof, 0};
        case SSL_ERROR_SYSCALL: {
            // Read before ERR_clear_error, which might change it.
            const int why = errno;
            ERR_clear_error();
            // Gone without a word: the end of the stream, as a TCP stream would say.
            return {Step::Want::Done, result == 0 || why == 0 ? error_code(asio::error::eof) : error_code(why, boost::system::system_category()), 0};
        }
        default: return {Step::Want::Done, TakeSslError(), 0};
    }
}

TlsStream::Step TlsStream::Impl::Handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl);
    return result == 1 ? Step{} : Asked(result);
}

TlsStream::Step TlsStream::Impl::Read(asio::mutable_buffer into) {
    if (into.size() == 0) return {};
    ERR_clear_error();
    std::size_t n = 0;
    const int result = SSL_read_ex(ssl, into.data(), into.size(), &n);
    return result == 1 ? Step{Step::Want::Done, {}, n} : Asked(result);
}

TlsStream::Step TlsStream::Impl::Write(asio::const_buffer from) {
    if (from.size() == 0) return {};
    ERR_clear_error();
    std::size_t n = 0;
    const int result = SSL_write_ex(ssl, from.data(), from.size(), &n);
    return result == 1 ? Step{Step::Want::Done, {}, n} : Asked(result);
}

TlsStream::Step TlsStream::Impl::Shutdown() {
    if (!shutSent) {
        ERR_clear_error();
        const int result = SSL_shutdown(ssl);
        if (result == 1) return {};
        // 0 means our close_notify is out and the client's has not come; below 0, Asked says
        // whether to wait, and the retry calls SSL_shutdown again because shutSent is still false.
        if (result < 0) {
            Step step = Asked(result);
            return step;
        }
        shutSent = true;
    }
    // Ours is sent; what the client still sends (the rest of a body we refused) is read and
    // dropped so the answer reaches it rather than a reset.
    static thread_local char dropped[4096];
    for (;;) {
        Step step = Read(asio::buffer(dropped));
        if (step.want != Step::Want::Done) return step;
        if (step.ec) return {Step::Want::Done, step.ec == asio::error::eof ? error_code() : step.ec, 0};
    }
}

bool TlsStream::Impl::Arm(const std::shared_ptr<Impl>& self) {
    if (deadline == std::chrono::steady_clock::time_point::max()) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
        timedOut = true;
        return false;
    }
    // A wait for this deadline is already pending. For a new deadline expires_at cancels the old
    // wait, whose handler then returns on its error and leaves armed alone.
    if (armed && armedFor == deadline) return true;
    armed = true;
    armedFor = deadline;
    timer.expires_at(deadline);
    timer.async_wait([self](error_code ec) {
        if (ec) return;
        self->armed = false;
        // With no operation waiting there is nothing to cancel; the next Arm sees the passed
        // deadline itself.
        if (self->waiting) {
            self->timedOut = true;
            error_code ignored;
            self->socket.cancel(ignored);
        }
    });
    return true;
}

TlsStream::TlsStream(asio::ip::tcp::socket socket, SSL_CTX* context) : impl_(std::make_shared<Impl>(std::move(socket), context)) {}

TlsStream::~TlsStream() {
    // A moved-from stream has no impl_.
    if (impl_) close();
}

void TlsStream::expires_after(std::chrono::steady_clock::duration wait) {
    impl_->deadline = std::chrono::steady_clock::now() + wait;
    impl_->timedOut = false;
    if (impl_->waiting) impl_->Arm(impl_);
}

void TlsStream::close() {
    error_code ignored;
    impl_->timer.cancel();
    impl_->armed = false;
    impl_->socket.close(ignored);
}

}  // namespace server
