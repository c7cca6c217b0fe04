// The game web service as operators run it: slow and silent clients cannot take it from others,
// the data pack in byte ranges, health and metrics, reload without dropping connections, and a
// stop that lets the requests in flight finish.
#if defined(ENCORE_SERVICE_LIB) && defined(CPPHTTPLIB_OPENSSL_SUPPORT)

#include "support/ServiceFixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <regex>

using namespace service_test;

namespace {

// Drives a game service over real loopback sockets, either through svc inside the test process or
// as a spawned program that takes signals. tcp_connect makes the raw sockets, and TlsClient layers
// TLS over one so that a test can send partial or unusual requests and read the answers byte by
// byte. Both kinds of connection can be asked whether the service has closed them. Tests change
// config before start(), or write a configuration file before start_program(), since that is when
// the settings are taken up. Effects that follow a signal or a close arrive later, so they are
// polled for with eventually().
int tcp_connect(int port, const char* source = "127.0.0.1")
{
    // Close-on-exec keeps this descriptor out of a spawned program, where an inherited copy would
    // hold the connection open after the test closes its own.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port stays zero, so bind fixes only the source address and the kernel picks a free port.
    // The source address is what lets one test appear as two clients.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    // Reads give up after five seconds, so a service that stays silent fails a check instead of
    // hanging the run. TlsClient reads through the same socket and inherits the limit.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// True when the service closed the connection within `wait`.
bool closed_by_service(int fd, std::chrono::milliseconds wait)
{
    // A quiet connection times out here and counts as open. Once readable, end of stream gives 0
    // and a reset gives -1, both meaning closed, while a waiting byte gives 1. Peeking leaves that
    // byte in place for a later read.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
    char byte = 0;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// A status of 0 means no complete head arrived. A status with an empty body can also mean that the
// connection ended before Content-Length bytes came.
struct Answer {
    int status = 0;
    std::string head;
    std::string body;
};

// A blocking TLS client that sends bytes exactly as given, for what the game's client never does.
class TlsClient {
public:
    TlsClient() = default;
    TlsClient(int port, const std::string& ca, const char* source = "127.0.0.1") { open(port, ca, source); }
    ~TlsClient() { reset(); }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // Can be called again on the same object, since it first drops any earlier connection. A false
    // return leaves the object partly set up, which reset() copes with by testing each handle.
    bool open(int port, const std::string& ca, const char* source = "127.0.0.1")
    {
        reset();
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(m_ctx, ca.c_str(), nullptr);
        // Must be set before the handshake. With peer verification on, a certificate not issued
        // under `ca` makes SSL_connect fail, and the reload test relies on that to tell which
        // certificate is being served.
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        m_fd = tcp_connect(port, source);
        if (m_fd < 0) return false;
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        SSL_set1_host(m_ssl, "127.0.0.1");
        m_ok = SSL_connect(m_ssl) == 1;
        // SSL_get_error also looks at the thread's error queue, so an entry left by a failed
        // handshake could make a later read, even on another client, look like a broken
        // connection.
        ERR_clear_error();
        return m_ok;
    }
    bool ok() const { return m_ok; }
    int fd() const { return m_fd; }

    bool send(std::string_view bytes)
    {
        // After a failed handshake m_ok is false and nothing is written. Otherwise success means
        // that the whole of `bytes` was accepted.
        return m_ok && SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }

    // One answer: the head, then as many body bytes as Content-Length says (none after HEAD).
    Answer read_answer(bool head_request = false)
    {
        Answer a;
        // Bytes left over from an earlier read are searched first, so an answer that is already
        // buffered needs no further read.
        std::size_t end;
        while ((end = m_in.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return a;
        // Keeps the line end of the last header but not the blank line. Every header then sits
        // between two line ends, which the length pattern below and the tests' searches for
        // "\r\nName: value\r\n" depend on.
        a.head = m_in.substr(0, end + 2);
        m_in.erase(0, end + 4);
        // In "HTTP/1.1 200 OK" the status code starts at offset 9 and is three digits long, which
        // gives 200.
        a.status = std::atoi(a.head.substr(9, 3).c_str());
        std::size_t length = 0;
        const std::regex len(R"(\r\nContent-Length: (\d+)\r\n)", std::regex::icase);
        std::smatch m;
        if (std::regex_search(a.head, m, len)) length = std::stoul(m[1].str());
        // An answer to HEAD announces a length but carries no body. Without this, the loop below
        // would wait for bytes that do not come until the receive time-out ends it.
        if (head_request) length = 0;
        while (m_in.size() < length)
            if (!fill()) return a;
        a.body = m_in.substr(0, length);
        // Removes only this answer, so anything read beyond it stays as the start of the next one
        // on a kept-alive connection.
        m_in.erase(0, length);
        return a;
    }

    // True when the service closed the connection within `wait`. Records it sends meanwhile (such
    // as session tickets) are read and dropped.
    bool closed_by_service(std::chrono::milliseconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // Readable does not mean that application data is ready: it may be a session ticket or
        // part of a record. A blocking SSL_read could then wait well past the deadline, so the
        // socket is non-blocking for the length of this loop.
        const int flags = fcntl(m_fd, F_GETFL);
        fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
        bool closed = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            // The time left is clamped at zero because a negative time-out makes poll wait
            // forever. With a `wait` of 0 ms the loop still looks once at what has already
            // arrived.
            if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) != 1) break;
            char buf[4096];
            const int n = SSL_read(m_ssl, buf, sizeof buf);
            if (n > 0) {
                // Application data is kept in m_in, where a following read_answer() finds it.
                m_in.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            // The result has to be classified before the error queue is cleared, because
            // SSL_get_error consults that queue.
            const int e = SSL_get_error(m_ssl, n);
            ERR_clear_error();
            // Wanting more input or output means the connection is still alive, so the loop goes
            // back to poll. Any other error, including an orderly TLS close or a bare end of
            // stream, counts as closed.
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                closed = true;
                break;
            }
        }
        // Blocking mode has to come back, since fill() takes any failed read as the end of the
        // answer.
        fcntl(m_fd, F_SETFL, flags);
        return closed;
    }

    Answer request(const std::string& text, bool head_request = false)
    {
        // A failed send yields an empty Answer with status 0, so a caller's status check fails
        // without waiting for a reply.
        if (!send(text)) return {};
        return read_answer(head_request);
    }

private:
    // Appends one read's worth of decrypted bytes to m_in. False covers a closed connection, an
    // error and the five-second receive time-out alike.
    bool fill()
    {
        char buf[16384];
        const int n = SSL_read(m_ssl, buf, sizeof buf);
        if (n <= 0) return false;
        m_in.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    void reset()
    {
        // SSL_set_fd does not hand the descriptor over to the SSL object, so it is closed
        // separately here. Clearing the members afterwards makes a second call harmless, and
        // emptying m_in keeps old bytes from being read as an answer on the next connection.
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
        if (m_ctx) SSL_CTX_free(m_ctx);
        m_ssl = nullptr;
        m_ctx = nullptr;
        m_fd = -1;
        m_ok = false;
        m_in.clear();
    }

    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    int m_fd = -1;
    bool m_ok = false;
    // Decrypted bytes received but not yet returned in an Answer.
    std::string m_in;
};

std::string draw_request(const std::string& version = "[1, 0, 0]")
{
    // `version` is pasted in as JSON text. With the default the body is 51 bytes long, and the
    // length header is computed from it so that the two agree for any version.
    const std::string body = R"({"type_gacha": "simple", "version_game": )" + version + "}";
    return "POST /gachapon.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kHealthRequest = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// The value of one sample in the Prometheus text, or -1 when it is not there.
long long sample(const std::string& text, const std::string& name)
{
    // The leading newline and trailing space make the name match a whole sample, so labels must be
    // given exactly as printed. In "\nencore_open_connections 4" the 23-character name plus those
    // two characters puts the number at offset 25 from the match.
    const auto at = text.find("\n" + name + " ");
    if (at == std::string::npos) return -1;
    return std::atoll(text.c_str() + at + name.size() + 2);
}

// Tests either call start() and work with svc in this process, or call start_program() for a child
// process they can signal. The destructor sees to the child when a failed assertion leaves a test
// before its own shutdown.
class ServiceOperationsTest : public ServiceHttpsTest {
protected:
    // A test's write to a connection the service closed must fail its check, not end the run.
    ServiceOperationsTest() { std::signal(SIGPIPE, SIG_IGN); }
    ~ServiceOperationsTest() override
    {
        // A result of 0 means our child is still running. If a test has already collected its
        // exit, waitpid returns -1 instead and no signal goes to a process number that may since
        // have been reused.
        if (child.pid > 0 && waitpid(child.pid, nullptr, WNOHANG) == 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
        if (child.out >= 0) close(child.out);
    }

    // Starts the program with the configuration file; returns the port it listens on, or -1.
    int start_program(const std::string& config_file)
    {
        child = spawn_service({"--config", config_file}, err);
        if (child.pid <= 0) return -1;
        std::smatch m;
        const std::string line = first_line(child.out);
        // The whole line must match. The configuration files written here ask for port 0, so the
        // system picks the port and this line is how the test learns it.
        if (!std::regex_match(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))"))) return -1;
        return std::stoi(m[1].str());
    }

    // Given to spawn_service for the child. Tests look here for reload messages and print its
    // contents when a check fails.
    const std::string err = dir + "/stderr.txt";
    Child child;
};

}  // namespace

TEST_F(ServiceOperationsTest, SlowAndSilentClientsDoNotKeepOthersWaiting)
{
    // Far more slow clients than threads, with a read time-out longer than the test: were a
    // connection to hold a thread until its deadline, the normal request below would wait.
    config.read_timeout_ms = 60000;
    // Two threads face 60 slow connections: 40 silent, 10 stuck in the handshake and 10 stuck in a
    // request head.
    config.threads = 2;
    config.max_connections_per_client = 1000;
    start();
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) idle.push_back(tcp_connect(svc->port()));
    std::vector<int> half_hello;  // a TLS record header that promises more than is sent
    for (int i = 0; i < 10; ++i) {
        half_hello.push_back(tcp_connect(svc->port()));
        // The length is passed explicitly because the bytes include a zero, which would end a C
        // string early.
        ASSERT_EQ(::send(half_hello.back(), "\x16\x03\x01\x02\x00\x01", 6, 0), 6);
    }
    std::vector<std::unique_ptr<TlsClient>> half_head;  // a finished handshake, half a request head
    for (int i = 0; i < 10; ++i) {
        half_head.push_back(std::make_unique<TlsClient>(svc->port(), certs.ca_cert));
        ASSERT_TRUE(half_head.back()->ok());
        ASSERT_TRUE(half_head.back()->send("POST /gachapon.php HTTP/1.1\r\nHo"));
    }
    for (int fd : idle) ASSERT_GE(fd, 0);

    for (int i = 0; i < 3; ++i) {
        const HttpResult r = post_json("/gachapon.php", json{{"type_gacha", "simple"}, {"version_game", {1, 0, 0}}});
        ASSERT_EQ(r.result, engine::COMPLETED);
        EXPECT_EQ(r.status, 200) << r.body;
    }
    // The slow ones were served alongside, not dropped to make room.
    for (int fd : idle) EXPECT_FALSE(closed_by_service(fd, 0ms));
    // Zero wait is enough here: the question is whether these were closed while the normal
    // requests were being served.
    for (int fd : half_hello) EXPECT_FALSE(closed_by_service(fd, 0ms));
    for (const auto& c : half_head) EXPECT_FALSE(c->closed_by_service(0ms));
    for (int fd : idle) close(fd);
    for (int fd : half_hello) close(fd);
}

TEST_F(ServiceOperationsTest, RequestTricklingInIsCutOffAtTheReadTimeout)
{
    config.read_timeout_ms = 500;
    start();
    // The two rounds cover both stages of a connection. At 100 ms a byte the 71 handshake bytes
    // would take about 7 seconds and the 89 bytes of request head about 9, both far beyond the 500
    // ms limit.
    for (const bool handshake : {true, false}) {
        // One byte every 100 ms: each byte is progress, but the whole comes far later than 500 ms.
        const std::string bytes = handshake
            ? std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(60, 'r')
            : "GET /health HTTP/1.1\r\nX-Pad: " + std::string(60, 'a');
        TlsClient tls;
        int fd = -1;
        if (handshake) {
            fd = tcp_connect(svc->port());
        } else {
            ASSERT_TRUE(tls.open(svc->port(), certs.ca_cert));
            fd = tls.fd();
        }
        ASSERT_GE(fd, 0);
        std::size_t sent = 0;
        bool closed = false;
        while (sent < bytes.size() && !closed) {
            // Sending may hit a connection that has just been closed. The result is ignored
            // because the close itself is detected below.
            if (handshake) ::send(fd, bytes.data() + sent, 1, MSG_NOSIGNAL);
            else tls.send(std::string_view(bytes).substr(sent, 1));
            ++sent;
            // Doubles as the pause between bytes: it waits the full 100 ms while the connection is
            // quiet and returns early once it closes.
            closed = handshake ? closed_by_service(fd, 100ms) : tls.closed_by_service(100ms);
        }
        const char* what = handshake ? "a handshake" : "a request head";
        EXPECT_TRUE(closed) << what << " trickling in was never cut off";
        // Stopping short of the last byte shows the cut came while data was still trickling in,
        // not after the input was complete.
        EXPECT_LT(sent, bytes.size()) << what;
        if (handshake) close(fd);
    }
}

TEST_F(ServiceOperationsTest, ConnectionsPerClientAddressAreBounded)
{
    config.max_connections_per_client = 3;
    start();
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(tcp_connect(svc->port()));
    // The kernel completes the connect before the service can refuse it, so this succeeds and the
    // refusal shows up as a close.
    const int extra = tcp_connect(svc->port());
    ASSERT_GE(extra, 0);
    EXPECT_TRUE(closed_by_service(extra, 5000ms)) << "a fourth connection from one address was kept";
    close(extra);

    // Another address is not counted with the first.
    TlsClient other(svc->port(), certs.ca_cert, "127.0.0.2");
    ASSERT_TRUE(other.ok());
    const Answer metrics = other.request("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(sample(metrics.body, "encore_refused_connections_total{reason=\"per_client\"}"), 1) << metrics.body;
    // Three held connections plus the one asking make 4; the refused one is not counted.
    EXPECT_EQ(sample(metrics.body, "encore_open_connections"), 4) << metrics.body;

    // A closed connection gives its place back.
    close(held.back());
    held.pop_back();
    // The service notices the close in its own time, so the gauge is polled until it reads 3: two
    // held and the one asking. Connecting again before that could still be refused.
    ASSERT_TRUE(eventually([&] {
        const Answer m = other.request("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return sample(m.body, "encore_open_connections") == 3;
    }));
    TlsClient again(svc->port(), certs.ca_cert);
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.request(kHealthRequest).status, 200);
    for (int fd : held) close(fd);
}

TEST_F(ServiceOperationsTest, DataPackIsServedInByteRangesOfItsTrueSize)
{
    std::string pack(1000, '\0');
    // A repeating alphabet makes a shifted range visible: offset 990 is 'c', since 990 % 26 is 2,
    // so the last ten bytes are "cdefghijkl".
    for (std::size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<char>('a' + i % 26);
    // The temporary stream closes at the end of this statement, so the pack is complete on disk
    // before start().
    std::ofstream(config.pack_file, std::ios::binary) << pack;
    start();

    struct Case {
        std::string range;  // empty: no Range header
        int status;
        std::string content_range;  // empty: none
        std::string body;
    };
    // Valid offsets run from 0 to 999. An end past 999 is cut to 999, "-3" means the last three
    // bytes and so starts at 997, and a start of 1000 or more is answered with 416. A request for
    // several ranges gets the whole pack with status 200.
    const Case cases[] = {
        {"", 200, "", pack},
        {"bytes=0-1", 206, "bytes 0-1/1000", pack.substr(0, 2)},
        {"bytes=990-", 206, "bytes 990-999/1000", pack.substr(990)},
        {"bytes=-3", 206, "bytes 997-999/1000", pack.substr(997)},
        {"bytes=500-99999", 206, "bytes 500-999/1000", pack.substr(500)},
        {"bytes=99999999-100000000", 416, "bytes */1000", ""},
        {"bytes=1000-1000", 416, "bytes */1000", ""},
        {"bytes=0-1, 5-6", 200, "", pack},
    };
    TlsClient tls(svc->port(), certs.ca_cert);  // one kept-alive connection for all
    ASSERT_TRUE(tls.ok());
    for (const auto& c : cases) {
        const std::string req = "GET /data.zip HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            (c.range.empty() ? std::string() : "Range: " + c.range + "\r\n") + "\r\n";
        const Answer a = tls.request(req);
        ASSERT_EQ(a.status, c.status) << c.range << "\n" << a.head;
        if (c.content_range.empty()) {
            EXPECT_EQ(a.head.find("Content-Range"), std::string::npos) << c.range << "\n" << a.head;
        } else {
            EXPECT_NE(a.head.find("\r\nContent-Range: " + c.content_range + "\r\n"), std::string::npos)
                << c.range << "\n"
                << a.head;
        }
        if (c.status == 416) {
            // Parsing without exceptions turns a malformed body into a value that contains
            // nothing, so the check fails instead of throwing.
            EXPECT_TRUE(json::parse(a.body, nullptr, false).contains("error")) << a.body;
        } else {
            EXPECT_EQ(a.body, c.body) << c.range;
        }
    }
    // The length must be that of the range, 10 bytes for 0-9, although no body follows. Passing
    // true keeps read_answer from waiting for one.
    const Answer head = tls.request("HEAD /data.zip HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-9\r\n\r\n", true);
    EXPECT_EQ(head.status, 206);
    EXPECT_NE(head.head.find("\r\nContent-Length: 10\r\n"), std::string::npos) << head.head;
    EXPECT_NE(head.head.find("\r\nAccept-Ranges: bytes\r\n"), std::string::npos) << head.head;
}

TEST_F(ServiceOperationsTest, HealthAndMetricsTellOperatorsWhatTheServiceDoes)
{
    start();
    const HttpResult health = send("/health", HttpRequest::GET);
    ASSERT_EQ(health.status, 200) << health.body;
    EXPECT_EQ(body_json(health),
              (json{{"status", "ready"},
                    {"minimum_version", {1, 0, 0}},
                    {"event_end", service::format_utc_time(*config.event_end)}}));
    EXPECT_EQ(send("/health", HttpRequest::POST, "{}").status, 405);

    // This local count is unrelated to the string of the same name further down, which holds a
    // draw table.
    constexpr int kDraws = 25;
    for (int i = 0; i < kDraws; ++i)
        post_json("/gachapon.php", json{{"type_gacha", "special"}, {"version_game", {1, 0, 0}}});
    post_json("/gachapon.php", json{{"type_gacha", "special"}, {"version_game", {0, 1, 0}}});  // too old: no draw
    send("/nowhere", HttpRequest::GET);

    const HttpResult m = send("/metrics", HttpRequest::GET);
    ASSERT_EQ(m.status, 200);
    EXPECT_TRUE(has_header(m, "Content-Type: text/plain; version=0.0.4"));
    // Which row a draw lands on varies, so only the sum over all rows is fixed. A missing sample
    // reads as -1 and must not be added.
    long long drawn = 0;
    for (const auto& row : config.rarities) {
        const long long n =
            sample(m.body, "encore_draws_total{kind=\"special\",stars=\"" + std::to_string(row.stars) + "\"}");
        if (n > 0) drawn += n;
        // A row with zero weight for this kind must have no sample at all; a printed 0 would fail
        // here.
        if (row.weights.at("special") == 0) {
            EXPECT_EQ(n, -1) << "a row the kind never lands on";
        }
    }
    EXPECT_EQ(drawn, kDraws) << m.body;
    // The request with the old version is also answered with 200, so this counts 26 requests
    // against 25 draws.
    EXPECT_EQ(sample(m.body, "encore_http_requests_total{path=\"/gachapon.php\",status=\"200\"}"), kDraws + 1);
    // The unknown path is expected under the shared label "other" rather than its own name.
    EXPECT_EQ(sample(m.body, "encore_http_requests_total{path=\"other\",status=\"404\"}"), 1);
    EXPECT_EQ(sample(m.body, "encore_http_request_duration_seconds_count{path=\"/gachapon.php\"}"), kDraws + 1);
}

TEST_F(ServiceOperationsTest, ReloadTakesNewSettingsAndCertificateWithoutDroppingConnections)
{
    start();
    TlsClient kept(svc->port(), certs.ca_cert);
    ASSERT_TRUE(kept.ok());
    EXPECT_NE(kept.request(draw_request()).body.find("\"status\":\"OK\""), std::string::npos);

    const std::string next_dir = dir + "/next";
    std::filesystem::create_directory(next_dir);
    // The new certificate comes with its own CA file, so trusting one CA or the other shows which
    // certificate a new connection was given.
    const auto next_certs = test_support::make_test_ca_and_cert(next_dir);
    service::ServiceConfig next = config;
    next.minimum_version = {2, 0, 0};
    next.cert_file = next_certs.server_cert;
    next.key_file = next_certs.server_key;
    std::string message;
    ASSERT_TRUE(svc->reload(next, message)) << message;

    // The open connection goes on, answered with the new settings.
    const Answer after = kept.request(draw_request());
    EXPECT_EQ(after.status, 200);
    EXPECT_EQ(json::parse(after.body, nullptr, false),
              (json{{"status", "NO_CURRENT_VERSION"}, {"current_version", {2, 0, 0}}}));
    // New connections get the new certificate.
    EXPECT_FALSE(TlsClient(svc->port(), certs.ca_cert).ok());
    EXPECT_TRUE(TlsClient(svc->port(), next_certs.ca_cert).ok());

    // A key that does not match is refused and the running certificate stays.
    service::ServiceConfig broken = next;
    // Pairs the new certificate with the first key, so the two do not belong together.
    broken.key_file = certs.server_key;
    EXPECT_FALSE(svc->reload(broken, message));
    EXPECT_NE(message.find("matching pair"), std::string::npos) << message;
    TlsClient still(svc->port(), next_certs.ca_cert);
    ASSERT_TRUE(still.ok());
    EXPECT_EQ(still.request(kHealthRequest).status, 200);

    // The listening address cannot move without a restart, and the reload says so.
    service::ServiceConfig moved = next;
    // The reload as a whole succeeds, but the port in svc->config() must keep its old value and
    // the message must say why.
    moved.port = svc->port() + 1;
    ASSERT_TRUE(svc->reload(moved, message));
    EXPECT_NE(message.find("until a restart"), std::string::npos) << message;
    EXPECT_EQ(svc->config().port, config.port);
}

namespace {

// A configuration file for the program with the test's certificates.
std::string write_config(const std::string& path, const service::ServiceConfig& base, const std::string& minimum,
                         const std::string& draws)
{
    // Opening truncates the file, so the same path can be rewritten between reloads. The stream
    // closes as the function returns, so the content is complete before the caller signals the
    // program.
    std::ofstream out(path);
    out << R"({"listen": {"address": "127.0.0.1", "port": 0}, "certificate": ")" << base.cert_file
        << R"(", "private_key": ")" << base.key_file << R"(", "minimum_version": )" << minimum << R"(, "draws": )"
        << draws << R"(, "event_end": null})";
    return path;
}

// One row with one card, so a successful simple draw can only return this card and tests can
// recognise it by name.
const std::string kDraws = R"([{"stars": 1, "weights": {"simple": 1}, "cards": ["reded_schoolday"]}])";

}  // namespace

TEST_F(ServiceOperationsTest, ProgramReloadsOnSighupAndKeepsTheRunningTableWhenTheNewOneIsMalformed)
{
    const std::string cfg = write_config(dir + "/service.json", config, "[1, 0, 0]", kDraws);
    const int port = start_program(cfg);
    ASSERT_GT(port, 0) << read_file(err);
    // Each draw uses a new connection. If connecting fails the body is empty, so searches for text
    // in it fail too.
    auto draw = [&] {
        TlsClient c(port, certs.ca_cert);
        return c.request(draw_request()).body;
    };
    EXPECT_NE(draw().find("reded_schoolday"), std::string::npos);

    struct Case {
        std::string minimum, draws, says;
    };
    // Each case has a single fault, and `says` is the field the message must name. The first two
    // also raise the minimum version to 2.0.0, so a partly applied reload would turn away the
    // 1.0.0 draw below.
    const Case malformed[] = {
        {"[2, 0, 0]", R"([{"stars": 1, "weights": {"simple": -4}, "cards": ["reded_schoolday"]}])", "weights.simple"},
        {"[2, 0, 0]", "[]", "draws"},
        {"[2, 0]", kDraws, "minimum_version"},
    };
    for (const auto& c : malformed) {
        write_config(cfg, config, c.minimum, c.draws);
        // Remembers how much was logged before the signal, so a refusal from an earlier case
        // cannot satisfy the searches that start at this offset.
        const auto before = read_file(err).size();
        kill(child.pid, SIGHUP);
        ASSERT_TRUE(eventually([&] { return read_file(err).find("reload refused", before) != std::string::npos; }))
            << read_file(err);
        EXPECT_NE(read_file(err).find(c.says, before), std::string::npos) << read_file(err);
        EXPECT_NE(draw().find("reded_schoolday"), std::string::npos) << "the running table was lost";
    }

    // A valid file with a higher minimum: the change from a card to NO_CURRENT_VERSION shows that
    // reloading still works after the refusals.
    write_config(cfg, config, "[2, 0, 0]", kDraws);
    kill(child.pid, SIGHUP);
    EXPECT_TRUE(eventually([&] { return draw().find("NO_CURRENT_VERSION") != std::string::npos; })) << read_file(err);
    kill(child.pid, SIGTERM);
    EXPECT_EQ(wait_exit(child.pid), 0) << read_file(err);
}

TEST_F(ServiceOperationsTest, ProgramStopsAcceptingOnSigtermAndFinishesTheRequestInFlight)
{
    const std::string cfg = write_config(dir + "/service.json", config, "[1, 0, 0]", kDraws);
    const int port = start_program(cfg);
    ASSERT_GT(port, 0) << read_file(err);

    TlsClient idle(port, certs.ca_cert);  // between requests: closed at once on the stop
    ASSERT_TRUE(idle.ok());
    ASSERT_EQ(idle.request(kHealthRequest).status, 200);
    TlsClient busy(port, certs.ca_cert);
    ASSERT_TRUE(busy.ok());
    const std::string request = draw_request();
    // The first 40 bytes end at "Host: 127.0", in the middle of a header, so this request is
    // unfinished when the stop signal arrives.
    ASSERT_TRUE(busy.send(request.substr(0, 40)));

    kill(child.pid, SIGTERM);
    // The signal takes effect some time after kill returns, so new connections are tried until one
    // is refused.
    EXPECT_TRUE(eventually([&] {
        const int fd = tcp_connect(port);
        if (fd >= 0) close(fd);
        return fd < 0;
    })) << "still accepting after SIGTERM";
    EXPECT_TRUE(idle.closed_by_service(5000ms));
    // The rest is sent only once the service has stopped accepting and dropped the idle
    // connection, so the answer below must come from a service that is already stopping.
    ASSERT_TRUE(busy.send(request.substr(40)));
    const Answer a = busy.read_answer();
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("reded_schoolday"), std::string::npos) << a.body;
    // The answer has to announce the close, so that the client does not try to reuse the
    // connection.
    EXPECT_NE(a.head.find("\r\nConnection: close\r\n"), std::string::npos) << a.head;
    EXPECT_EQ(wait_exit(child.pid), 0) << read_file(err);
}

#endif  // ENCORE_SERVICE_LIB && CPPHTTPLIB_OPENSSL_SUPPORT
