/*
 * Serves the game's requests over TLS from a set of epoll threads. Service::bind opens the port
 * and makes the counters, run() starts one Loop per thread and waits for them, and stop() and
 * reload() reach the loops through atomics and a wake-up descriptor. A connection belongs to one
 * loop at a time: a handshake loop accepts it and passes it to a request loop, where drive() moves
 * it between states until it ends. The configuration is a shared read-only snapshot, taken again
 * when its generation changes. Closed connections are freed only between event batches.
 */
#include "Service.hpp"

#include "Handlers.hpp"
#include "HttpMessage.hpp"
#include "Metrics.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace service {

namespace {

using SteadyClock = std::chrono::steady_clock;
using nlohmann::json;

// The most of the pack held in memory at a time for one connection.
constexpr std::size_t kPackChunkBytes = 64 * 1024;
constexpr std::size_t kReadChunkBytes = 16 * 1024;
constexpr std::size_t kMaxHeadBytes = 8 * 1024;
constexpr std::size_t kMaxLoggedPath = 200;
// Draining ends at whichever comes first, more than this many bytes or kLingerTime.
constexpr std::size_t kMaxLingerBytes = 1024 * 1024;
constexpr auto kLingerTime = std::chrono::milliseconds(1000);
// Also the longest wait in epoll_wait, so an idle loop still looks at deadlines and at a stop. A
// connection can overrun its deadline by about that much.
constexpr auto kScanEvery = std::chrono::milliseconds(50);
// Bounds one round of accepting so that handshakes under way get their turn. Clients still waiting
// wake the loop again, as epoll keeps reporting the socket.
constexpr int kAcceptBatch = 64;

// One generator per thread, as each draw changes its state and it has no lock.
Rng& thread_rng()
{
    thread_local Rng rng = [] {
        std::random_device rd;  // the system's random source, so instances never share a sequence
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return Rng(seq);
    }();
    return rng;
}

// Request paths come from clients: keep log lines short, printable and free of spaces.
std::string printable(const std::string& text)
{
    std::string out;
    char hex[4];
    // The limit is tested before each character, so a final escape can take the text to 202
    // characters.
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxLoggedPath; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // '%' is escaped too, so an escape cannot be confused with the client's own text: "a b"
        // becomes a%20b, while "%20" becomes %2520.
        if (c <= 0x20 || c >= 0x7f || c == '%' || c == '"' || c == '\\') {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() >= kMaxLoggedPath && out.size() < text.size()) out += "...";
    return out.empty() ? "-" : out;
}

const char* status_text(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status >= 500 ? "Server Error" : "Error";
    }
}

// Collects log lines in memory and writes them to standard error from its own thread, so the
// serving threads never wait on a write. Lines beyond a bounded backlog are counted instead.
class AsyncLog {
public:
    AsyncLog() : m_thread([this] { run(); }) {}
    // After m_stop is set the thread finishes a last round with whatever is pending, so lines
    // already queued still go to write_all().
    ~AsyncLog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void post(const std::string& line)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            // A line that does not fit is dropped whole and counted; run() later reports the
            // number in the log itself.
            if (m_pending.size() + line.size() + 1 > kMaxBacklog) {
                ++m_dropped;
                return;
            }
            m_pending.append(line).push_back('\n');
            // The writer is notified only from kWriteAt on. Smaller amounts wait for its 50 ms
            // round, which saves a wake-up per line.
            wake = m_pending.size() >= kWriteAt;
        }
        if (wake) m_wake.notify_one();
    }

private:
    static constexpr std::size_t kWriteAt = 64 * 1024;
    static constexpr std::size_t kMaxBacklog = 4 * 1024 * 1024;

    void run()
    {
        std::string batch;
        for (;;) {
            bool stop = false;
            std::size_t dropped = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(50),
                                [&] { return m_stop || m_pending.size() >= kWriteAt; });
                // The swap takes the whole backlog without copying and leaves m_pending the
                // cleared batch, whose memory is reused. The slow write then runs without the
                // lock.
                batch.swap(m_pending);
                std::swap(dropped, m_dropped);
                // Read under the same lock as the swap, so when a stop is seen the batch holds
                // every line accepted before it.
                stop = m_stop;
            }
            if (dropped > 0) batch += std::to_string(dropped) + " log lines dropped: the log could not keep up\n";
            write_all(batch);
            batch.clear();
            if (stop) return;
        }
    }

    static void write_all(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // nowhere to log to; the service goes on
            done += static_cast<std::size_t>(n);
        }
    }

    // Guards m_pending, m_dropped and m_stop.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_pending;
    std::size_t m_dropped = 0;
    bool m_stop = false;
    // Declared last: it starts in the constructor and uses the members above, which must exist by
    // then.
    std::thread m_thread;
};

// Owns one descriptor and is passed around by shared_ptr. A copy of the struct itself would close
// the same descriptor twice.
struct FileHandle {
    int fd = -1;
    ~FileHandle()
    {
        if (fd >= 0) ::close(fd);
    }
};

using TlsContext = std::shared_ptr<SSL_CTX>;

// Builds a fresh context from the configured files, or returns null with `error` set. bind() and
// reload() call it before they change anything, so a bad certificate leaves the service as it was.
TlsContext make_tls(const ServiceConfig& cfg, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& [what, path] : {std::pair{"certificate", cfg.cert_file}, {"private key", cfg.key_file}}) {
        if (path.empty()) {
            error = std::string("no ") + what + " file given";
            return nullptr;
        }
        if (!fs::is_regular_file(path, ec)) {
            error = std::string(what) + " file " + path + " does not exist";
            return nullptr;
        }
    }
    // The deleter travels with the pointer, so the early returns below free the context.
    TlsContext ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx) {
        error = "cannot make a TLS context";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(ctx.get(), SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Buffers are given back while a connection is idle, so many open connections stay cheap.
    SSL_CTX_set_mode(ctx.get(),
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_SERVER);
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), cfg.cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), cfg.key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1) {
        // OpenSSL keeps errors in a queue per thread, which SSL_get_error also looks at. A
        // leftover entry could make a later call on a healthy connection look failed.
        ERR_clear_error();
        error = "cannot load the certificate " + cfg.cert_file + " with the key " + cfg.key_file +
            " (not PEM, unreadable, or not a matching pair)";
        return nullptr;
    }
    return ctx;
}

// The port is left out because this text is also the key of the per-client limit.
std::string peer_text(const sockaddr_storage& ss)
{
    char text[INET6_ADDRSTRLEN] = "-";
    if (ss.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(ss).sin_addr, text, sizeof text);
    else if (ss.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(ss).sin6_addr, text, sizeof text);
    return text;
}

// One answer before it is written: JSON or text in `body`, or a span of an open file.
struct Answer {
    int status = 200;
    std::string headers;  // complete lines, each ending in \r\n
    std::string body;
    std::shared_ptr<FileHandle> file;
    std::uint64_t file_first = 0;
    std::uint64_t file_length = 0;
};

Answer json_answer(const Reply& reply)
{
    Answer a;
    a.status = reply.status;
    a.headers = "Content-Type: application/json\r\nCache-Control: no-store\r\n";
    a.body = reply.body.dump();
    return a;
}

Answer method_not_allowed(const char* allow)
{
    Answer a = json_answer(error_reply(405, std::string("use ") + allow));
    a.headers += std::string("Allow: ") + allow + "\r\n";
    return a;
}

// All state of one client connection. Only the loop that holds it touches it, so it needs no lock,
// and it stays at one heap address because epoll events carry that address. It goes from HANDSHAKE
// to READING and WRITING in turn, and to LINGERING only after a refusal.
struct Conn {
    enum State { HANDSHAKE, READING, WRITING, LINGERING };
    int fd = -1;
    SSL* ssl = nullptr;
    std::string peer;
    State state = HANDSHAKE;
    // The events registered with epoll; 0 means not yet registered with the loop that holds it.
    std::uint32_t watching = 0;
    // One deadline for every state: it is set again for a request, an idle wait, a write or the
    // lingering.
    SteadyClock::time_point deadline;
    bool dead = false;

    // May hold more than the current request; the bytes after it stay for the next one.
    std::string in;
    RequestHead head;
    bool have_head = false;
    std::size_t head_bytes = 0;
    bool continue_sent = false;
    int served = 0;

    std::string out;
    std::size_t out_pos = 0;
    std::shared_ptr<FileHandle> file;
    std::uint64_t file_pos = 0, file_end = 0;
    bool close_after = false;
    bool interim = false;             // the output is a 100 Continue; reading goes on after it
    bool drain_before_close = false;  // input may be left unread when the answer is sent
    std::size_t lingered = 0;

    // For the log line and the counters of the answer being written.
    SteadyClock::time_point started;
    Route route = Route::OTHER;
    int status = 0;
    std::uint64_t bytes = 0;
};

}  // namespace

struct Service::Impl {
    Clock clock;
    LogSink log;

    mutable std::mutex mutex;  // guards config, tls and loops
    std::shared_ptr<const ServiceConfig> config;
    TlsContext tls;
    // Raised by each reload. Loops compare it with the number they last saw, which spares them the
    // mutex on most passes.
    std::atomic<std::uint64_t> generation{0};

    int listen_fd = -1;
    int port = -1;
    int threads = 1;
    std::unique_ptr<Metrics> metrics;

    // Guards the two counts below, apart from `mutex`, so connects and closes do not compete with
    // configuration snapshots.
    std::mutex limits_mutex;
    std::unordered_map<std::string, int> per_client;
    int total_connections = 0;

    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> stop_deadline_ns{0};

    class Loop;
    std::vector<std::unique_ptr<Loop>> loops;  // the handshake loops first, then the request loops
    std::size_t handshake_loops = 1;
    std::atomic<std::size_t> next_request_loop{0};
    void hand_over(std::unique_ptr<Conn> conn);

    std::shared_ptr<const ServiceConfig> snapshot() const
    {
        std::lock_guard lock(mutex);
        return config;
    }
    TlsContext current_tls() const
    {
        std::lock_guard lock(mutex);
        return tls;
    }

    // Counts a connection in or refuses it. Each true must be matched by exactly one release(),
    // which comes from drop(), or from accept_some() when the TLS object cannot be made.
    bool admit(const std::string& peer, const ServiceConfig& cfg)
    {
        std::lock_guard lock(limits_mutex);
        if (total_connections >= cfg.max_connections) {
            metrics->count_refused(Refusal::TOTAL);
            return false;
        }
        int& n = per_client[peer];
        if (n >= cfg.max_connections_per_client) {
            metrics->count_refused(Refusal::PER_CLIENT);
            return false;
        }
        ++n;
        ++total_connections;
        metrics->connection_opened();
        return true;
    }
    void release(const std::string& peer)
    {
        std::lock_guard lock(limits_mutex);
        auto it = per_client.find(peer);
        // Erasing at zero keeps the map from growing with every address ever seen.
        if (it != per_client.end() && --it->second <= 0) per_client.erase(it);
        --total_connections;
        metrics->connection_closed();
    }
};

// One serving thread. A handshake loop accepts connections and does their TLS handshakes, then
// hands each one to a request loop, which reads and answers its requests; so the cost of a
// handshake never delays a request, and handshake threads run at a lower priority.
class Service::Impl::Loop {
public:
    Loop(Impl& owner, std::size_t index, bool accepts) : m_owner(owner), m_index(index), m_accepts(accepts)
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    // Runs when the loop's thread has been joined or was never started, so the inbox is read
    // without its lock. Connections handed in but never taken are dropped too; otherwise their
    // places in the limits would stay used.
    ~Loop()
    {
        for (auto& [fd, c] : m_conns) drop(*c);
        m_conns.clear();
        for (auto& c : m_inbox) drop(*c);
        m_inbox.clear();
        if (m_wake >= 0) ::close(m_wake);
        if (m_epoll >= 0) ::close(m_epoll);
    }
    bool ok() const { return m_epoll >= 0 && m_wake >= 0; }

    // Called on a handshake loop's thread, hence the lock. The connection is stored before the
    // wake-up, so the woken loop finds it.
    void hand_in(std::unique_ptr<Conn> conn)
    {
        {
            std::lock_guard lock(m_inbox_mutex);
            m_inbox.push_back(std::move(conn));
        }
        wake();
    }

    // Adds 1 to the eventfd. Several wakes before the loop reads it merge into one, which is why
    // take_inbox() takes everything that waits.
    void wake()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
    }

    // Each pass refreshes the configuration, checks for a stop, handles a batch of events, looks
    // at deadlines and then frees the dead connections. Freeing comes last because later events of
    // the same batch may still point at a connection closed earlier in it.
    void run()
    {
        epoll_event ev{};
        ev.events = EPOLLIN;
        // Events are told apart by address: that of m_wake, that of the listen_fd field, or that
        // of a Conn.
        ev.data.ptr = &m_wake;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
        // Every handshake loop waits on the one listening socket; EPOLLEXCLUSIVE wakes one of
        // them per connection instead of all.
        bool listening = m_accepts;
        auto listen = [&] {
            epoll_event lev{};
            lev.events = EPOLLIN | EPOLLEXCLUSIVE;
            lev.data.ptr = &m_owner.listen_fd;
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_owner.listen_fd, &lev);
        };
        if (m_accepts) {
            listen();
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
        }
        // Out of descriptors, accepting stops for a moment instead of spinning on the backlog.
        bool paused = false;
        SteadyClock::time_point resume_at;

        std::vector<epoll_event> events(256);
        auto last_scan = SteadyClock::now();
        for (;;) {
            refresh_config();
            if (m_owner.stopping.load()) {
                // While paused, the listening socket is out of epoll already.
                if (listening && !paused) ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_owner.listen_fd, nullptr);
                listening = false;
                // Requests and answers under way keep the loop going until they end or the stop
                // deadline passes.
                close_idle();
                if (m_conns.empty()) return;
                const auto now_ns = SteadyClock::now().time_since_epoch().count();
                if (now_ns >= m_owner.stop_deadline_ns.load()) return;  // the rest is cut off
            }
            const int n = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()),
                                       static_cast<int>(kScanEvery.count()));
            for (int i = 0; i < n; ++i) {
                void* tag = events[static_cast<std::size_t>(i)].data.ptr;
                if (tag == &m_wake) {
                    std::uint64_t v;
                    // Sets the counter back to 0; without this the descriptor would stay readable
                    // and wake the loop again at once.
                    [[maybe_unused]] const auto r = ::read(m_wake, &v, sizeof v);
                    take_inbox();
                } else if (tag == &m_owner.listen_fd) {
                    if (listening && !paused && !accept_some()) {
                        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_owner.listen_fd, nullptr);
                        paused = true;
                        resume_at = SteadyClock::now() + std::chrono::milliseconds(100);
                    }
                } else {
                    Conn& c = *static_cast<Conn*>(tag);
                    if (!c.dead) drive(c);
                }
            }
            const auto now = SteadyClock::now();
            if (paused && listening && now >= resume_at) {
                paused = false;
                listen();
            }
            if (now - last_scan >= kScanEvery) {
                last_scan = now;
                for (auto& [fd, c] : m_conns)
                    if (!c->dead && now >= c->deadline) {
                        // Slow writers and lingering connections are closed uncounted. An idle
                        // keep-alive connection is in READING, so it does count.
                        if (c->state == Conn::HANDSHAKE || c->state == Conn::READING)
                            m_owner.metrics->count_timed_out();
                        close_conn(*c);
                    }
            }
            reap();
        }
    }

private:
    void take_inbox()
    {
        std::vector<std::unique_ptr<Conn>> arrived;
        {
            std::lock_guard lock(m_inbox_mutex);
            arrived.swap(m_inbox);
        }
        for (auto& conn : arrived) {
            Conn& c = *conn;
            // The handshake loop's registration is gone, so 0 makes watch() add the descriptor to
            // this loop's epoll.
            c.watching = 0;
            m_conns.emplace(c.fd, std::move(conn));
            watch(c, EPOLLIN);
            // Driven at once, because bytes that OpenSSL has already taken from the socket raise
            // no event.
            drive(c);
        }
    }

    void refresh_config()
    {
        // The number is read before the snapshot. If a reload falls between the two, a newer
        // configuration is stored under the older number and simply fetched again next time; the
        // other order could keep an old configuration under the new number.
        const auto g = m_owner.generation.load(std::memory_order_acquire);
        if (!m_cfg || g != m_generation) {
            m_cfg = m_owner.snapshot();
            m_generation = g;
        }
    }

    // Accepts what waits; false when the process is out of descriptors.
    bool accept_some()
    {
        for (int i = 0; i < kAcceptBatch; ++i) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            const int fd =
                ::accept4(m_owner.listen_fd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    m_owner.metrics->count_refused(Refusal::TOTAL);
                    return false;
                }
                return true;  // nothing more waits
            }
            std::string peer = peer_text(ss);
            if (!m_owner.admit(peer, *m_cfg)) {
                ::close(fd);
                continue;
            }
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            // SSL_new takes its own reference to the context, so a reload can replace it while
            // older connections go on with theirs.
            const TlsContext context = m_owner.current_tls();
            SSL* ssl = SSL_new(context.get());
            if (!ssl || SSL_set_fd(ssl, fd) != 1) {
                if (ssl) SSL_free(ssl);
                ::close(fd);
                // admit() has already counted this client, so its place has to be given back.
                m_owner.release(peer);
                continue;
            }
            SSL_set_accept_state(ssl);
            auto conn = std::make_unique<Conn>();
            conn->fd = fd;
            conn->ssl = ssl;
            conn->peer = std::move(peer);
            // Neither the hand-over nor the first bytes renew this deadline, since read_some()
            // renews it only after an answer was served. The handshake and the start of the first
            // request therefore share one read time-out.
            conn->deadline = SteadyClock::now() + std::chrono::milliseconds(m_cfg->read_timeout_ms);
            Conn& c = *conn;
            m_conns.emplace(fd, std::move(conn));
            // In TLS the client speaks first, so there is nothing to do before bytes arrive.
            watch(c, EPOLLIN);
        }
        return true;
    }

    void watch(Conn& c, std::uint32_t events)
    {
        // Saves a system call when the wanted events stay the same.
        if (c.watching == events) return;
        epoll_event ev{};
        ev.events = events;
        ev.data.ptr = &c;
        ::epoll_ctl(m_epoll, c.watching == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &ev);
        c.watching = events;
    }

    // Waits for what OpenSSL asked for; false when the connection failed instead.
    bool wait_for(Conn& c, int ret)
    {
        // A read may have to wait for writing and a write for reading, because TLS has messages of
        // its own. The connection's state is left alone, so drive() repeats the same call when the
        // event comes.
        const int e = SSL_get_error(c.ssl, ret);
        if (e == SSL_ERROR_WANT_READ) {
            watch(c, EPOLLIN);
            return true;
        }
        if (e == SSL_ERROR_WANT_WRITE) {
            watch(c, EPOLLOUT);
            return true;
        }
        ERR_clear_error();
        return false;
    }

    // Runs the state machine until the connection has to wait, has ended or was handed over. It
    // loops instead of returning after each step, because input already in c.in or inside OpenSSL
    // raises no event.
    void drive(Conn& c)
    {
        while (!c.dead) {
            switch (c.state) {
            case Conn::HANDSHAKE: {
                const int r = SSL_accept(c.ssl);
                if (r == 1) {
                    c.state = Conn::READING;
                    // During a stop the request loops may have ended already, so the connection
                    // stays with this loop.
                    if (m_accepts && !m_owner.stopping.load()) {
                        // From here on another thread may be using or freeing the connection, so c
                        // must not be touched again.
                        hand_over(c);
                        return;
                    }
                    continue;
                }
                if (!wait_for(c, r)) close_conn(c);
                return;
            }
            case Conn::READING:
                // Buffered input goes first, since a client may have sent several requests at
                // once.
                if (take_request(c)) continue;
                if (c.dead || c.state != Conn::READING) continue;
                if (!read_some(c)) return;
                continue;
            case Conn::WRITING:
                if (!write_some(c)) return;
                continue;
            case Conn::LINGERING: linger(c); return;
            }
        }
    }

    // Reads what has arrived; false when there is nothing more for now (or the peer left).
    bool read_some(Conn& c)
    {
        char buf[kReadChunkBytes];
        const int n = SSL_read(c.ssl, buf, sizeof buf);
        if (n > 0) {
            // The deadline of a request runs from its first byte; before that, the idle time.
            if (c.in.empty() && c.served > 0)
                c.deadline = SteadyClock::now() + std::chrono::milliseconds(m_cfg->read_timeout_ms);
            c.in.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        if (!wait_for(c, n)) close_conn(c);
        return false;
    }

    // Answers the request at the front of the input once it is whole; true when it did.
    bool take_request(Conn& c)
    {
        if (c.in.empty()) return false;
        refresh_config();  // a reload applies from the next request on, on open connections too
        if (!c.have_head) {
            // Parsed from the start whenever more bytes have come; kMaxHeadBytes bounds that
            // repeated work.
            const HeadParse p = parse_request_head(c.in, kMaxHeadBytes, c.head);
            if (p.outcome == HeadParse::NEED_MORE) return false;
            c.started = SteadyClock::now();
            if (p.outcome == HeadParse::BAD) {
                // Parsing can fail before it sets these, and the log line would then show the
                // previous request's values.
                c.head.method.clear();
                c.head.path.clear();
                refuse(c, Route::OTHER, p.status, p.reason);
                return true;
            }
            c.have_head = true;
            c.head_bytes = p.head_bytes;
            c.continue_sent = false;
            // Decided from the announced length, before the body is collected. It also keeps the
            // sum below small.
            if (c.head.content_length > m_cfg->max_json_bytes) {
                refuse(c, route_of(c.head.path), 413,
                       "request body larger than " + std::to_string(m_cfg->max_json_bytes) + " bytes");
                return true;
            }
        }
        const std::size_t whole = c.head_bytes + c.head.content_length;
        if (c.in.size() < whole) {
            if (c.head.expect_continue && !c.continue_sent) {
                // The client may hold its body back until it sees the interim line. This flag
                // limits the line to one per request, and have_head stays true so the head is not
                // parsed again afterwards.
                c.continue_sent = true;
                c.interim = true;
                c.out = "HTTP/1.1 100 Continue\r\n\r\n";
                c.out_pos = 0;
                c.state = Conn::WRITING;
                return true;
            }
            return false;
        }
        // Replaces the time taken when the head was parsed, so a slow upload does not count as
        // time spent answering.
        c.started = SteadyClock::now();
        const std::string_view body(c.in.data() + c.head_bytes, c.head.content_length);
        Route route = Route::OTHER;
        Answer a = answer(c.head, body, route);
        // Must follow answer(), as `body` points into c.in. Bytes beyond `whole` belong to the
        // next request.
        c.in.erase(0, whole);
        c.have_head = false;
        const bool head_only = c.head.method == "HEAD";
        // `served` goes up only when the client wants to keep the connection. With a limit of 100,
        // the 100th answer is the one that closes it.
        c.close_after = !c.head.keep_alive || ++c.served >= m_cfg->keep_alive_max_requests || m_owner.stopping.load();
        begin_answer(c, route, std::move(a), head_only);
        return true;
    }

    // An answer after which the connection closes, its unread input drained first so that the
    // client sees the answer and not a reset.
    void refuse(Conn& c, Route route, int status, const std::string& reason)
    {
        c.close_after = true;
        c.have_head = false;
        // The buffered bytes cannot be read as a next request, because the head was bad or its
        // body was never taken.
        c.in.clear();
        c.drain_before_close = true;
        begin_answer(c, route, json_answer(error_reply(status, reason)), c.head.method == "HEAD");
    }

    void begin_answer(Conn& c, Route route, Answer a, bool head_only)
    {
        // HEAD announces the same length as GET would, although no body follows.
        const std::uint64_t length = a.file ? a.file_length : a.body.size();
        char line[160];
        std::snprintf(line, sizeof line, "HTTP/1.1 %d %s\r\nContent-Length: %llu\r\n", a.status, status_text(a.status),
                      static_cast<unsigned long long>(length));
        c.out.assign(line);
        c.out += a.headers;
        c.out += c.close_after ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        if (!head_only) c.out += a.body;
        c.out_pos = 0;
        c.file = head_only ? nullptr : a.file;
        c.file_pos = a.file_first;
        // For HEAD the end equals the start, so write_some() has nothing to read.
        c.file_end = a.file_first + (head_only ? 0 : a.file_length);
        c.route = route;
        c.status = a.status;
        c.bytes = head_only ? 0 : length;
        c.interim = false;
        c.state = Conn::WRITING;
        c.deadline = SteadyClock::now() + std::chrono::milliseconds(m_cfg->write_timeout_ms);
    }

    // Writes what it can; false when the socket is full (or the connection ended).
    bool write_some(Conn& c)
    {
        while (c.out_pos < c.out.size()) {
            const int n = SSL_write(c.ssl, c.out.data() + c.out_pos, static_cast<int>(c.out.size() - c.out_pos));
            if (n <= 0) {
                if (!wait_for(c, n)) close_conn(c);
                return false;
            }
            c.out_pos += static_cast<std::size_t>(n);
            // The write time-out counts time without progress, so a large pack on a slow line goes on.
            c.deadline = SteadyClock::now() + std::chrono::milliseconds(m_cfg->write_timeout_ms);
        }
        if (c.file && c.file_pos < c.file_end) {
            // c.out doubles as the chunk buffer. With full reads, 150000 bytes go out as 65536,
            // 65536 and 18928.
            c.out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPackChunkBytes, c.file_end - c.file_pos)));
            const ssize_t n = ::pread(c.file->fd, c.out.data(), c.out.size(), static_cast<off_t>(c.file_pos));
            // A file cut short under us ends the connection: the client sees fewer bytes than
            // announced and never takes the pack as whole.
            if (n <= 0) {
                close_conn(c);
                return false;
            }
            // A read may give less than was asked for; only the bytes really read are sent and
            // counted.
            c.out.resize(static_cast<std::size_t>(n));
            c.out_pos = 0;
            c.file_pos += static_cast<std::uint64_t>(n);
            return true;
        }
        // Back to READING with the head kept, and without a log line or a count, as the real
        // answer is still to come.
        if (c.interim) {
            c.interim = false;
            c.out.clear();
            c.state = Conn::READING;
            c.deadline = std::max(c.deadline, SteadyClock::now());
            return true;
        }
        finish_answer(c);
        return !c.dead;
    }

    void finish_answer(Conn& c)
    {
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - c.started).count();
        m_owner.metrics->count_request(m_index, c.route, c.status, seconds);
        char tail[96];
        std::snprintf(tail, sizeof tail, " status=%d ms=%.2f bytes=%llu", c.status, seconds * 1000.0,
                      static_cast<unsigned long long>(c.bytes));
        // c.head still describes the request just answered, because the next head is parsed only
        // once the state is READING again.
        m_owner.log("time=" + format_utc_time(std::chrono::system_clock::now()) + " client=" + c.peer +
                    " method=" + printable(c.head.method) + " path=" + printable(c.head.path) + tail);
        c.file.reset();
        c.out.clear();
        // Gives up the chunk's memory, so a connection waiting for its next request holds little.
        c.out.shrink_to_fit();
        if (c.close_after || m_owner.stopping.load()) {
            SSL_shutdown(c.ssl);  // best effort: a close_notify if the socket takes it
            if (c.drain_before_close) {
                ::shutdown(c.fd, SHUT_WR);
                c.state = Conn::LINGERING;
                c.lingered = 0;
                c.deadline = SteadyClock::now() + kLingerTime;
                watch(c, EPOLLIN);
                return;
            }
            close_conn(c);
            return;
        }
        c.state = Conn::READING;
        // Leftover input means the next request has begun, so it gets the request time-out instead
        // of the idle one.
        const auto wait = c.in.empty() ? std::chrono::milliseconds(m_cfg->keep_alive_timeout_s * 1000)
                                       : std::chrono::milliseconds(m_cfg->read_timeout_ms);
        c.deadline = SteadyClock::now() + wait;
        if (c.in.empty()) c.in.shrink_to_fit();
    }

    // Reads the raw socket, bypassing OpenSSL, since the bytes are only thrown away. An empty
    // socket waits for the next event; end of input, an error or too many bytes closes the
    // connection, and the deadline scan ends whatever is left.
    void linger(Conn& c)
    {
        char buf[kReadChunkBytes];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.lingered += static_cast<std::size_t>(n);
                if (c.lingered > kMaxLingerBytes) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        close_conn(c);
    }

    void hand_over(Conn& c)
    {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        // The connection leaves epoll and m_conns before it is given away, so this loop can no
        // longer reach it.
        auto it = m_conns.find(c.fd);
        std::unique_ptr<Conn> conn = std::move(it->second);
        m_conns.erase(it);
        m_owner.hand_over(std::move(conn));
    }

    // Connections with a partly received request or an unfinished answer are left alone; run()
    // cuts them off at the stop deadline.
    void close_idle()
    {
        for (auto& [fd, c] : m_conns)
            if (!c->dead && ((c->state == Conn::READING && c->in.empty()) || c->state == Conn::HANDSHAKE))
                close_conn(*c);
        reap();
    }

    // Only marks the connection, as callers and later events of the batch may still use it. The
    // descriptor stays open until reap(), so accept4 cannot return the same number while the old
    // entry is in m_conns.
    void close_conn(Conn& c)
    {
        if (c.dead) return;
        c.dead = true;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        m_dead.push_back(c.fd);
    }

    // SSL_free does not close a descriptor given through SSL_set_fd, so it is closed here, after
    // the SSL object that uses it is gone.
    void drop(Conn& c)
    {
        if (c.ssl) SSL_free(c.ssl);
        if (c.fd >= 0) ::close(c.fd);
        m_owner.release(c.peer);
        c.ssl = nullptr;
        c.fd = -1;
    }

    void reap()
    {
        for (const int fd : m_dead) {
            auto it = m_conns.find(fd);
            if (it == m_conns.end()) continue;
            drop(*it->second);
            m_conns.erase(it);
        }
        m_dead.clear();
    }

    Route route_of(const std::string& path) const
    {
        // The paths are already percent-decoded and without a query. The two game paths are tested
        // before the configurable one, so they win if it is set to the same text.
        if (path == "/gachapon.php") return Route::GACHAPON;
        if (path == "/check_event_date.php") return Route::EVENT_DATE;
        if (path == m_cfg->pack_url_path) return Route::PACK;
        if (path == "/health") return Route::HEALTH;
        if (path == "/metrics") return Route::METRICS;
        return Route::OTHER;
    }

    Answer answer(const RequestHead& h, std::string_view body, Route& route)
    {
        const ServiceConfig& cfg = *m_cfg;
        route = route_of(h.path);
        const bool get = h.method == "GET" || h.method == "HEAD";
        switch (route) {
        case Route::GACHAPON: {
            if (h.method != "POST") return method_not_allowed("POST");
            DrawRecord record;
            const Reply reply = handle_gachapon(cfg, body, thread_rng(), &record);
            // Stars stay 0 unless a card was drawn, so errors and outdated versions are not
            // counted.
            if (record.stars > 0) m_owner.metrics->count_draw(m_index, record.kind, record.stars);
            return json_answer(reply);
        }
        case Route::EVENT_DATE:
            if (h.method != "POST") return method_not_allowed("POST");
            return json_answer(handle_check_event_date(cfg, body, m_owner.clock()));
        case Route::PACK:
            if (!get) return method_not_allowed("GET, HEAD");
            return pack(cfg, h);
        case Route::HEALTH: {
            if (!get) return method_not_allowed("GET, HEAD");
            // Turns to 503 as soon as a stop begins, even though requests under way are still
            // answered.
            const bool ready = !m_owner.stopping.load();
            json v = json::array({cfg.minimum_version[0], cfg.minimum_version[1], cfg.minimum_version[2]});
            Answer a = json_answer(
                Reply{ready ? 200 : 503,
                      json{{"status", ready ? "ready" : "stopping"},
                           {"minimum_version", std::move(v)},
                           {"event_end", cfg.event_end ? json(format_utc_time(*cfg.event_end)) : json(nullptr)}}});
            return a;
        }
        case Route::METRICS: {
            if (!get) return method_not_allowed("GET, HEAD");
            Answer a;
            a.headers = "Content-Type: text/plain; version=0.0.4\r\nCache-Control: no-store\r\n";
            a.body = m_owner.metrics->render();
            return a;
        }
        case Route::OTHER: break;
        }
        return json_answer(error_reply(404, "not found"));
    }

    static Answer pack(const ServiceConfig& cfg, const RequestHead& h)
    {
        // Opened without blocking and tested on the open file, so a pipe or a folder in its place
        // cannot stall the loop and a file swapped meanwhile is served whole or not at all.
        auto file = std::make_shared<FileHandle>();
        // The handle owns the descriptor from here on: an early return closes it, and a good one
        // passes it to the answer.
        file->fd = cfg.pack_file.empty() ? -1 : ::open(cfg.pack_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode))
            return json_answer(error_reply(404, "no data pack"));
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const ByteRange range = resolve_range(h.range, h.has_if_range, size);
        if (range.kind == ByteRange::UNSATISFIABLE) {
            Answer a = json_answer(error_reply(416, "range not satisfiable"));
            a.headers += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
            return a;
        }
        Answer a;
        a.headers = "Content-Type: application/zip\r\nCache-Control: no-cache\r\nAccept-Ranges: bytes\r\n";
        a.file = std::move(file);
        a.file_first = range.first;
        a.file_length = range.length;
        if (range.kind == ByteRange::PART) {
            a.status = 206;
            // The last position is inclusive: first 900 and length 100 of 1000 bytes give "bytes
            // 900-999/1000".
            a.headers += "Content-Range: bytes " + std::to_string(range.first) + "-" +
                std::to_string(range.first + range.length - 1) + "/" + std::to_string(size) + "\r\n";
        }
        return a;
    }

    Impl& m_owner;
    std::size_t m_index;
    bool m_accepts;
    std::mutex m_inbox_mutex;
    std::vector<std::unique_ptr<Conn>> m_inbox;
    int m_epoll = -1;
    int m_wake = -1;
    // Only this loop's thread reads or replaces this pointer, so requests use it without a lock.
    std::shared_ptr<const ServiceConfig> m_cfg;
    std::uint64_t m_generation = 0;
    std::unordered_map<int, std::unique_ptr<Conn>> m_conns;
    std::vector<int> m_dead;
};

// Goes round the request loops, which sit after the handshake loops: with 1 and 4 of them, a
// counter of 5 gives 1 + 5 % 4 = 2. `loops` is read without a lock because run() fills it before
// the threads start and clears it after they are joined.
void Service::Impl::hand_over(std::unique_ptr<Conn> conn)
{
    const std::size_t requests = loops.size() - handshake_loops;
    const std::size_t i = handshake_loops + next_request_loop.fetch_add(1, std::memory_order_relaxed) % requests;
    loops[i]->hand_in(std::move(conn));
}

Service::Service(ServiceConfig config, Clock clock, LogSink log) : m(std::make_unique<Impl>())
{
    m->clock = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    // The default sink shares ownership of the AsyncLog, which writes out its remaining lines when
    // the last copy of the sink goes.
    m->log = log ? std::move(log)
                 : LogSink([sink = std::make_shared<AsyncLog>()](const std::string& line) { sink->post(line); });
    // Read before the move below takes the contents of config.
    m->threads = std::max(1, config.threads);
    m->handshake_loops = static_cast<std::size_t>(std::max(1, config.handshake_threads));
    m->config = std::make_shared<const ServiceConfig>(std::move(config));
}

// stop() does not wait, so run() must have returned before the service is destroyed. The socket is
// still open here if run() never got to close it.
Service::~Service()
{
    stop();
    if (m->listen_fd >= 0) ::close(m->listen_fd);
}

int Service::port() const { return m->port; }

ServiceConfig Service::config() const { return *m->snapshot(); }

// Must succeed before run(), which refuses to start without a socket and whose loops use the
// counters made here.
bool Service::bind(std::string& error)
{
    const auto cfg = m->snapshot();
    TlsContext tls = make_tls(*cfg, error);
    if (!tls) return false;

    const std::string where = cfg->bind_address + ":" + std::to_string(cfg->port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(cfg->bind_address.c_str(), std::to_string(cfg->port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot listen on " + where + " (address not local, or port in use)";
        return false;
    }
    int fd = -1;
    // The first address that can be bound and listened on wins. A failed one sets fd back to -1,
    // which keeps the loop going.
    for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        // SO_REUSEADDR for quick restarts; never SO_REUSEPORT, which would let a second service
        // bind the same port and silently share its connections.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + where + " (address not local, or port in use)";
        return false;
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    // Read back from the socket, because the system chooses the port when 0 is configured.
    m->port = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(ss).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(ss).sin_port);
    if (m->listen_fd >= 0) ::close(m->listen_fd);
    m->listen_fd = fd;
    // One shard per loop, so no two loops wait for each other while counting.
    m->metrics = std::make_unique<Metrics>(static_cast<std::size_t>(m->threads) + m->handshake_loops);
    std::lock_guard lock(m->mutex);
    m->tls = std::move(tls);
    return true;
}

bool Service::run()
{
    if (m->listen_fd < 0) return false;
    {
        std::lock_guard lock(m->mutex);
        // A stop() that came before run() is honoured: no loop is started.
        if (m->stopping.load()) return true;
        const std::size_t total = m->handshake_loops + static_cast<std::size_t>(m->threads);
        for (std::size_t i = 0; i < total; ++i) {
            m->loops.push_back(std::make_unique<Impl::Loop>(*m, i, i < m->handshake_loops));
            if (!m->loops.back()->ok()) {
                m->loops.clear();
                return false;
            }
        }
    }
    m->running = true;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < m->loops.size(); ++i)
        threads.emplace_back([this, i] {
            // A write to a client that went away fails with EPIPE instead of ending the process.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            m->loops[i]->run();
        });
    for (auto& t : threads) t.join();
    // stop() and reload() walk the loops under this mutex, so neither can wake a loop that is
    // being destroyed.
    std::lock_guard lock(m->mutex);
    m->loops.clear();
    ::close(m->listen_fd);
    m->listen_fd = -1;
    m->running = false;
    return true;
}

// Returns without waiting for the loops. It takes a mutex, so it must not be called from a signal
// handler.
void Service::stop()
{
    std::lock_guard lock(m->mutex);
    // Only the first call sets the deadline, so repeated calls cannot stretch the grace time.
    if (!m->stopping.exchange(true)) {
        const auto grace = std::chrono::milliseconds(m->config->stop_timeout_ms);
        m->stop_deadline_ns = (SteadyClock::now() + grace).time_since_epoch().count();
        // New connections are refused from now on; the socket itself closes when run() ends.
        if (m->listen_fd >= 0) ::shutdown(m->listen_fd, SHUT_RDWR);
    }
    for (auto& loop : m->loops) loop->wake();
}

bool Service::is_running() const { return m->running.load() && !m->stopping.load(); }

// Swaps in a new configuration and TLS context while serving. On false nothing has changed and
// `message` says why; on true `message` may still name settings that keep their old value.
bool Service::reload(ServiceConfig next, std::string& message)
{
    message.clear();
    // The files are read before the lock is taken, so the serving threads do not wait for the
    // disk.
    TlsContext tls = make_tls(next, message);
    if (!tls) return false;
    std::lock_guard lock(m->mutex);
    const ServiceConfig& now = *m->config;
    // Asking for the port already in use is no change: with 0 configured and 41873 bound, 41873
    // raises no message.
    if (next.bind_address != now.bind_address || (next.port != now.port && next.port != m->port))
        message =
            "the listening address stays " + now.bind_address + ":" + std::to_string(m->port) + " until a restart";
    if (next.threads != now.threads || next.handshake_threads != now.handshake_threads) {
        if (!message.empty()) message += "; ";
        message += "the number of threads stays " + std::to_string(now.threads) + " until a restart";
    }
    // Copied back so that the stored configuration shows what is really in force. `now` refers to
    // the old configuration, so it has to be read before m->config is replaced.
    next.bind_address = now.bind_address;
    next.port = now.port;
    next.threads = now.threads;
    next.handshake_threads = now.handshake_threads;
    m->config = std::make_shared<const ServiceConfig>(std::move(next));
    m->tls = std::move(tls);
    // Raised only after the new configuration is stored, the order that refresh_config() relies
    // on.
    m->generation.fetch_add(1, std::memory_order_release);
    for (auto& loop : m->loops) loop->wake();
    return true;
}

}  // namespace service
