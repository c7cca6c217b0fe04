// cpp-httplib on Debian is a compiled library; its pkg-config flags define
// CPPHTTPLIB_OPENSSL_SUPPORT, so without that definition the library is not linked either.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT

#include "TestHttpsServer.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace {

// Builds a fresh certificate chain through OpenSSL and runs loopback HTTPS and plain HTTP servers
// on background threads. make_test_ca_and_cert creates each certificate with new_cert, adds
// extensions, signs it and writes PEM files, whose paths the HTTPS constructor passes to httplib.
// The constructors bind the port, so it is known before start() launches the accept loop. In both
// servers a joinable m_thread marks a started server, and the destructor joins it.
struct Deleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter>;
using Cert = std::unique_ptr<X509, Deleter>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("test certificate: " + what); }

// The context names issuer and subject because values such as "hash" and "keyid:always" are
// computed from those certificates. The subject's public key must therefore be set first. A
// self-signed certificate is passed as both.
void add_ext(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Deleter> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext stores a copy, so ext still frees its own object; -1 appends at the end.
    if (!ext || !X509_add_ext(cert, ext.get(), -1)) fail(std::string("extension ") + value);
}

// A null issuer makes the certificate name itself as issuer. The result is unsigned: callers add
// the extensions first, since the signature covers them.
Cert new_cert(EVP_PKEY* key, const char* common_name, X509* issuer)
{
    Cert cert(X509_new());
    if (!cert) fail("X509_new");
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial_bytes[16];
    RAND_bytes(serial_bytes, sizeof serial_bytes);
    serial_bytes[0] &= 0x7f;  // keep the serial positive
    BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
    // The certificate owns this integer and it is filled in place, so only the BIGNUM is freed
    // here.
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    // Validity starts an hour back, which tolerates small clock differences, and ends 7 * 24 *
    // 3600 = 604800 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Encore tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

// Writes the certificate when cert is non-null, otherwise the private key, unencrypted because no
// cipher is given.
void write_pem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    std::unique_ptr<BIO, Deleter> bio(BIO_new_file(path.c_str(), "w"));
    if (!bio) fail("cannot write " + path);
    const bool ok = cert ? PEM_write_bio_X509(bio.get(), cert) == 1
                         : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (!ok) fail("cannot write " + path);
}

}  // namespace

TestCertFiles make_test_ca_and_cert(const std::string& dir, const std::string& subject_alt_name)
{
    Key ca_key(EVP_EC_gen("P-256"));
    Key server_key(EVP_EC_gen("P-256"));
    if (!ca_key || !server_key) fail("key generation");

    Cert ca = new_cert(ca_key.get(), "Encore Test CA", nullptr);
    add_ext(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_ext(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be present before the server certificate's authority key identifier is made, which
    // copies this value.
    add_ext(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, or zero on failure.
    if (!X509_sign(ca.get(), ca_key.get(), EVP_sha256())) fail("signing the authority");

    Cert server = new_cert(server_key.get(), "Encore test server", ca.get());
    add_ext(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_ext(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    add_ext(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // TLS clients match the host they connect to against this extension, so it must cover the
    // address in the URL.
    add_ext(server.get(), ca.get(), NID_subject_alt_name, subject_alt_name.c_str());
    add_ext(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    add_ext(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    // Signed with the authority's key, not the server's own, so that it verifies against ca.pem.
    if (!X509_sign(server.get(), ca_key.get(), EVP_sha256())) fail("signing the server certificate");

    TestCertFiles files{dir + "/ca.pem", dir + "/ca-key.pem", dir + "/server.pem", dir + "/server-key.pem"};
    write_pem(files.ca_cert, ca.get(), nullptr);
    write_pem(files.ca_key, nullptr, ca_key.get());
    write_pem(files.server_cert, server.get(), nullptr);
    write_pem(files.server_key, nullptr, server_key.get());
    return files;
}

std::string make_temp_dir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
    return buf.data();
}

void remove_tree(const std::string& path)
{
    // The error_code overload reports failure without throwing, which matters because a destructor
    // calls this.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

TestHttpsServer::TestHttpsServer() : m_dir(make_temp_dir("encore-https"))
{
    m_certs = make_test_ca_and_cert(m_dir);
    m_server = std::make_unique<httplib::SSLServer>(m_certs.server_cert.c_str(), m_certs.server_key.c_str());
    if (!m_server->is_valid()) throw std::runtime_error("test server: certificate not accepted");
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("test server: cannot bind 127.0.0.1");
}

TestHttpsServer::~TestHttpsServer()
{
    // The thread is joined before the members go: destroying a joinable std::thread would
    // terminate the program.
    stop();
    remove_tree(m_dir);
}

void TestHttpsServer::start()
{
    // A second call while the server is started does nothing.
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the accept loop runs would be lost, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server->is_running()) throw std::runtime_error("test server: did not start");
}

void TestHttpsServer::stop()
{
    // Returns early if start() never ran or an earlier stop() already joined, so the destructor
    // can follow an explicit stop().
    if (!m_thread.joinable()) return;
    m_server->stop();
    m_thread.join();
}

TestHttpServer::TestHttpServer()
{
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("test server: cannot bind 127.0.0.1");
}

TestHttpServer::~TestHttpServer()
{
    if (!m_thread.joinable()) return;
    m_server.stop();
    m_thread.join();
}

void TestHttpServer::start()
{
    if (m_thread.joinable()) return;
    // The thread uses this object through the captured pointer, so the object must outlive it; the
    // destructor's join ensures that.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond until the accept loop runs, giving up after ten seconds.
    while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server.is_running()) throw std::runtime_error("test server: did not start");
}

}  // namespace test_support

#endif  // CPPHTTPLIB_OPENSSL_SUPPORT
