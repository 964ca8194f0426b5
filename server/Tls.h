#pragma once
// The server's certificate and key for HTTPS, swappable while it serves: each new connection takes
// the pair loaded last, so a renewed certificate needs no restart (SIGHUP loads it again), and a
// pair that fails to load leaves the one in use in place.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace server {

class TlsCertificates {
public:
    TlsCertificates();
    ~TlsCertificates();
    TlsCertificates(const TlsCertificates&) = delete;
    TlsCertificates& operator=(const TlsCertificates&) = delete;

    // A PEM certificate (its chain may follow it in the file) and its PEM private key; false with
    // `error` set, and the pair in use kept, when they cannot be read or do not belong together.
    bool Load(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string& error);
    // Readies a server context: TLS 1.2 or newer, and the pair taken at each handshake.
    bool Setup(ssl_ctx_st& context);

private:
    struct Pair;
    static int ChooseCertificate(ssl_st* ssl, void* self);

    std::mutex mutex_;
    std::shared_ptr<Pair> current_;
};

// A self-signed pair for this machine (localhost, 127.0.0.1, ::1), valid for a year; the key is
// readable by its owner alone.
bool MakeSelfSignedPair(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string& error);

}  // namespace server
