// A local HTTPS server for tests: its own throw-away certificate authority and a server
// certificate for 127.0.0.1, made with the OpenSSL API, and a cpp-httplib server on a free port.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <string>
#include <thread>

namespace test_support {

struct TestCertFiles {
    std::string ca_cert;  // PEM certificate of the authority: the CA bundle clients trust
    std::string ca_key;
    std::string server_cert;  // PEM certificate for the server, signed by the authority
    std::string server_key;
};

// Writes ca.pem, ca-key.pem, server.pem and server-key.pem into `dir` (which must exist). The
// server certificate's subjectAltName is `subject_alt_name` ("IP:127.0.0.1" or "DNS:name,...").
// Each call makes a new, unrelated authority. Throws std::runtime_error on failure.
TestCertFiles make_test_ca_and_cert(const std::string& dir, const std::string& subject_alt_name = "IP:127.0.0.1");

// Makes a new empty folder under the system's temporary folder and returns its path.
std::string make_temp_dir(const std::string& prefix);
void remove_tree(const std::string& path);

class TestHttpsServer {
public:
    // Makes the certificates in a temporary folder and binds 127.0.0.1 on a free port.
    TestHttpsServer();
    // Stops the server and removes the temporary folder.
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // Register handlers here before start(); httplib does not guard its handler tables.
    httplib::SSLServer& server() { return *m_server; }
    // Starts serving on a background thread; returns once the server accepts requests.
    void start();
    void stop();

    int port() const { return m_port; }
    const std::string& ca_path() const { return m_certs.ca_cert; }
    const TestCertFiles& certs() const { return m_certs; }
    const std::string& dir() const { return m_dir; }
    // "https://127.0.0.1:<port>", no trailing slash.
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_dir;
    TestCertFiles m_certs;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = -1;
};

// A plain-http server on 127.0.0.1, the kind of place a redirect must never lead a secure request to.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    httplib::Server& server() { return m_server; }
    void start();
    // "http://127.0.0.1:<port>", no trailing slash.
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
};

}  // namespace test_support
