/*
 * Serves a certificate and its key to TLS handshakes, lets them be replaced while the server runs,
 * and can write a self-signed pair for use on one machine. Load reads and checks a new pair
 * completely before it takes the lock and swaps it in, so a failed load leaves the current pair in
 * use. Setup registers ChooseCertificate on a context, and each handshake then picks up whichever
 * pair is current. Handshakes fail until the first Load has succeeded.
 */
#include "server/Tls.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>

namespace server {

namespace {

// OpenSSL queues errors per thread. This takes the oldest one and drops the rest, so that a later
// failure is not reported with a stale reason.
std::string OpenSslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown reason";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

}  // namespace

// One loaded certificate with its key and chain, owned together. Pointers still null are fine to
// free, so Load can return at any step and the shared pointer cleans up.
struct TlsCertificates::Pair {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    STACK_OF(X509)* chain = nullptr;
    ~Pair() {
        X509_free(certificate);
        EVP_PKEY_free(key);
        sk_X509_pop_free(chain, X509_free);
    }
};

TlsCertificates::TlsCertificates() = default;
TlsCertificates::~TlsCertificates() = default;

bool TlsCertificates::Load(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string& error) {
    auto pair = std::make_shared<Pair>();
    std::FILE* in = std::fopen(certificate.c_str(), "r");
    if (!in) {
        error = "cannot read the certificate " + certificate.string();
        return false;
    }
    pair->certificate = PEM_read_X509(in, nullptr, nullptr, nullptr);
    pair->chain = sk_X509_new_null();
    // The first certificate in the file is the server's own and the rest form the chain: a file of
    // three gives one certificate and a chain of two.
    while (pair->certificate) {
        X509* next = PEM_read_X509(in, nullptr, nullptr, nullptr);
        if (!next) break;
        sk_X509_push(pair->chain, next);
    }
    std::fclose(in);
    ERR_clear_error();  // the end of the file reads as an error
    if (!pair->certificate) {
        error = certificate.string() + " holds no PEM certificate";
        return false;
    }
    in = std::fopen(key.c_str(), "r");
    if (!in) {
        error = "cannot read the key " + key.string();
        return false;
    }
    pair->key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    if (!pair->key) {
        error = key.string() + " holds no PEM private key: " + OpenSslError();
        return false;
    }
    if (X509_check_private_key(pair->certificate, pair->key) != 1) {
        ERR_clear_error();
        error = "the key " + key.string() + " does not belong to the certificate " + certificate.string();
        return false;
    }
    std::lock_guard lock(mutex_);
    current_ = std::move(pair);
    return true;
}

// OpenSSL calls this during a handshake, with the object that Setup registered as `self`.
// Returning 0 ends the handshake.
int TlsCertificates::ChooseCertificate(SSL* ssl, void* self) {
    auto& tls = *static_cast<TlsCertificates*>(self);
    std::shared_ptr<Pair> pair;
    {
        // The lock covers only the copy of the pointer. The copy keeps the pair alive if Load
        // replaces it meanwhile.
        std::lock_guard lock(tls.mutex_);
        pair = tls.current_;
    }
    if (!pair) return 0;
    // The connection takes its own references, so the pair may go afterwards. The last argument,
    // 1, lets it override a certificate already set.
    return SSL_use_cert_and_key(ssl, pair->certificate, pair->key, pair->chain, 1) == 1 ? 1 : 0;
}

bool TlsCertificates::Setup(SSL_CTX& context) {
    SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
    SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // A connection waiting for its client gives its record buffers back (about 34 KB each).
    SSL_CTX_set_mode(&context, SSL_MODE_RELEASE_BUFFERS);
    // The context keeps a bare pointer to this object, which must therefore outlive every
    // handshake made with the context.
    SSL_CTX_set_cert_cb(&context, &TlsCertificates::ChooseCertificate, this);
    return true;
}

bool MakeSelfSignedPair(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string& error) {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x509 = X509_new();
    bool ok = pkey && x509;
    if (ok) {
        // Versions count from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version(x509, 2);
        unsigned char serial[16];
        std::FILE* random = std::fopen("/dev/urandom", "rb");
        ok = random && std::fread(serial, 1, sizeof serial, random) == sizeof serial;
        if (random) std::fclose(random);
        // Clearing the top bit keeps the serial number positive in 16 bytes: a first byte of 0xff
        // becomes 0x7f.
        serial[0] &= 0x7f;
        BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
        ok = ok && number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(x509));
        BN_free(number);
        // Valid from a minute ago, so a client whose clock runs slightly behind still accepts it,
        // and for 365 days from now.
        X509_gmtime_adj(X509_getm_notBefore(x509), -60);
        X509_gmtime_adj(X509_getm_notAfter(x509), 365L * 24 * 3600);
        X509_NAME* name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("flapstrike-server (this machine)"),
                                   -1, -1, 0);
        X509_set_issuer_name(x509, name);
        X509_set_pubkey(x509, pkey);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        // The certificate is both issuer and subject here, as it signs itself.
        X509V3_set_ctx(&v3, x509, x509, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                                         std::pair{NID_basic_constraints, "critical,CA:FALSE"},
                                         std::pair{NID_ext_key_usage, "serverAuth"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            ok = ok && ext && X509_add_ext(x509, ext, -1);
            // X509_add_ext stores a copy, so the extension is freed whether or not it was added.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers every field set above. The call returns
        // the signature's length, hence the test for more than 0.
        ok = ok && X509_sign(x509, pkey, EVP_sha256()) > 0;
    }
    if (ok) {
        std::error_code ec;
        // A failure to create a folder is not checked here; it shows when the file in it cannot be
        // opened.
        if (!key.parent_path().empty()) std::filesystem::create_directories(key.parent_path(), ec);
        if (!certificate.parent_path().empty()) std::filesystem::create_directories(certificate.parent_path(), ec);
        // The key is written readable by its owner alone from its first byte.
        const int fd = ::open(key.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::FILE* keyOut = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        ok = keyOut && PEM_write_PrivateKey(keyOut, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        // Buffered data may reach the disk only at fclose, so its result counts too. It stands
        // before `ok` so that the file is closed even after a failed write. Closing the stream
        // also closes `fd`, which needs its own close only when fdopen failed.
        if (keyOut) ok = std::fclose(keyOut) == 0 && ok;
        else if (fd >= 0) ::close(fd);
        // The certificate file is opened only once the key is fully written, so a failed key
        // leaves an existing certificate untouched.
        std::FILE* certOut = ok ? std::fopen(certificate.c_str(), "w") : nullptr;
        ok = ok && certOut && PEM_write_X509(certOut, x509) == 1;
        if (certOut) ok = std::fclose(certOut) == 0 && ok;
        if (!ok) error = "cannot write " + key.string() + " and " + certificate.string();
    } else {
        error = "cannot make a self-signed certificate: " + OpenSslError();
    }
    X509_free(x509);
    EVP_PKEY_free(pkey);
    return ok;
}

}  // namespace server
