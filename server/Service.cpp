#include "Service.hpp"

#include "Handlers.hpp"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace service {

namespace {

constexpr std::size_t kPackChunkBytes = 64 * 1024;
constexpr std::size_t kMaxLoggedPath = 200;

// httplib's own pool queues without limit; this one makes the accept loop wait once
// `queue_limit` connections are waiting, so a flood backs up into the kernel's listen queue
// instead of memory.
class BoundedPool final : public httplib::TaskQueue {
public:
    BoundedPool(int threads, int queue_limit) : m_limit(static_cast<std::size_t>(queue_limit))
    {
        for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { work(); });
    }

    void enqueue(std::function<void()> fn) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_space.wait(lock, [&] { return m_jobs.size() < m_limit || m_shutdown; });
            if (!m_shutdown) {
                m_jobs.push_back(std::move(fn));
                m_ready.notify_one();
                return;
            }
        }
        fn();  // only after shutdown, which the server does not do while it still accepts
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_ready.notify_all();
        m_space.notify_all();
        for (auto& t : m_threads) t.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_jobs.empty() || m_shutdown; });
                if (m_jobs.empty()) return;
                fn = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            m_space.notify_one();
            fn();
        }
    }

    std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_shutdown = false;
};

// Time at which the worker thread began the request it is handling (set before routing).
thread_local std::chrono::steady_clock::time_point t_request_start{};

Rng& thread_rng()
{
    thread_local Rng rng = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd()};
        return Rng(seq);
    }();
    return rng;
}

// Request paths come from clients: keep log lines short and printable.
std::string printable_path(const std::string& path)
{
    std::string out;
    char hex[4];
    for (std::size_t i = 0; i < path.size() && out.size() < kMaxLoggedPath; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c <= 0x20 || c >= 0x7f || c == '%') {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() >= kMaxLoggedPath && out.size() < path.size()) out += "...";
    return out.empty() ? "-" : out;
}

std::string regex_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

const char* reason_for(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request time-out";
    case 413: return "request body too large";
    case 414: return "request address too long";
    case 416: return "range not satisfiable";
    case 500: return "internal error";
    default: return status >= 500 ? "server error" : "request refused";
    }
}

void send_json(httplib::Response& res, const Reply& reply)
{
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply.body.dump(), "application/json");
}

void method_not_allowed(httplib::Response& res, const char* allow)
{
    res.set_header("Allow", allow);
    send_json(res, error_reply(405, std::string("use ") + allow));
}

// Collects log lines in memory and writes them to standard error from its own thread, so the
// workers never wait on a write or on each other for the log. Lines beyond a bounded backlog
// are counted and reported instead of kept.
class AsyncLog {
public:
    AsyncLog() : m_thread([this] { run(); }) {}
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
            if (m_pending.size() + line.size() + 1 > kMaxBacklog) {
                ++m_dropped;
                return;
            }
            m_pending.append(line).push_back('\n');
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
                batch.swap(m_pending);
                std::swap(dropped, m_dropped);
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

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_pending;
    std::size_t m_dropped = 0;
    bool m_stop = false;
    std::thread m_thread;
};

struct FileHandle {
    int fd = -1;
    ~FileHandle()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Service::Service(ServiceConfig config, Clock clock, LogSink log)
    : m_config(std::move(config)), m_clock(std::move(clock)), m_log(std::move(log))
{
    if (!m_clock) m_clock = [] { return std::chrono::system_clock::now(); };
    if (!m_log) m_log = [log = std::make_shared<AsyncLog>()](const std::string& line) { log->post(line); };
}

Service::~Service()
{
    if (m_server) m_server->stop();
}

void Service::log_line(const std::string& line) const { m_log(line); }

bool Service::bind(std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& [what, path] :
         {std::pair{"certificate", m_config.cert_file}, {"private key", m_config.key_file}}) {
        if (path.empty()) {
            error = std::string("no ") + what + " file given";
            return false;
        }
        if (!fs::is_regular_file(path, ec)) {
            error = std::string(what) + " file " + path + " does not exist";
            return false;
        }
    }
    m_server = std::make_unique<httplib::SSLServer>(m_config.cert_file.c_str(), m_config.key_file.c_str());
    if (!m_server->is_valid()) {
        error = "cannot load the certificate " + m_config.cert_file + " with the key " + m_config.key_file +
            " (not PEM, unreadable, or not a matching pair)";
        m_server.reset();
        return false;
    }
    SSL_CTX_set_min_proto_version(m_server->ssl_context(), TLS1_2_VERSION);
    install_routes();

    const std::string& host = m_config.bind_address;
    if (m_config.port == 0) {
        m_port = m_server->bind_to_any_port(host);
    } else {
        m_port = m_server->bind_to_port(host, m_config.port) ? m_config.port : -1;
    }
    if (m_port <= 0) {
        error =
            "cannot listen on " + host + ":" + std::to_string(m_config.port) + " (address not local, or port in use)";
        m_server.reset();
        return false;
    }
    return true;
}

void Service::install_routes()
{
    httplib::SSLServer& svr = *m_server;
    const ServiceConfig& cfg = m_config;

    svr.set_tcp_nodelay(true);
    // httplib's default also sets SO_REUSEPORT, which would let a second service bind the same
    // port and silently share its connections; keep only SO_REUSEADDR for quick restarts.
    svr.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    svr.set_read_timeout(std::chrono::milliseconds(cfg.read_timeout_ms));
    svr.set_write_timeout(std::chrono::milliseconds(cfg.write_timeout_ms));
    svr.set_keep_alive_timeout(cfg.keep_alive_timeout_s);
    svr.set_keep_alive_max_count(static_cast<std::size_t>(cfg.keep_alive_max_requests));
    // Larger bodies are refused with 413 before they are read.
    svr.set_payload_max_length(cfg.max_json_bytes);
    svr.new_task_queue = [threads = cfg.threads, limit = cfg.queue_limit] { return new BoundedPool(threads, limit); };

    svr.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_request_start = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        double ms = 0.0;
        if (t_request_start != std::chrono::steady_clock::time_point{}) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_request_start).count();
            t_request_start = {};
        }
        char tail[64];
        std::snprintf(tail, sizeof tail, " %d %.2f ms", res.status, ms);
        log_line(format_utc_time(std::chrono::system_clock::now()) + " " +
                 (req.method.empty() ? std::string("-") : printable_path(req.method)) + " " + printable_path(req.path) +
                 tail);
    });
    // Without this handler httplib would copy an exception's text into a response header.
    svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send_json(res, error_reply(500, "internal error"));
    });
    // Gives the errors that httplib answers by itself (unknown path, oversized body, bad request
    // line) the same JSON shape as the service's own.
    svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        send_json(res, error_reply(res.status, reason_for(res.status)));
        return httplib::Server::HandlerResponse::Handled;
    }));

    svr.Post(regex_escape("/gachapon.php"), [this](const httplib::Request& req, httplib::Response& res) {
        send_json(res, handle_gachapon(m_config, req.body, thread_rng()));
    });
    svr.Post(regex_escape("/check_event_date.php"), [this](const httplib::Request& req, httplib::Response& res) {
        send_json(res, handle_check_event_date(m_config, req.body, m_clock()));
    });

    const std::string pack_pattern = regex_escape(cfg.pack_url_path);
    svr.Get(pack_pattern, [this](const httplib::Request&, httplib::Response& res) {
        // Opened without blocking and tested on the open file, so a pipe or a folder in its place
        // cannot stall a worker and a file swapped meanwhile is served whole or not at all.
        auto file = std::make_shared<FileHandle>();
        file->fd =
            m_config.pack_file.empty() ? -1 : ::open(m_config.pack_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            send_json(res, error_reply(404, "no data pack"));
            return;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        res.set_header("Cache-Control", "no-cache");
        if (size == 0) {
            res.set_content("", "application/zip");
            return;
        }
        res.set_content_provider(
            size, "application/zip", [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::vector<char> buf(std::min(length, kPackChunkBytes));
                const ssize_t n = ::pread(file->fd, buf.data(), buf.size(), static_cast<off_t>(offset));
                // A file cut short under us ends the connection: the client sees
                // fewer bytes than announced and never takes the pack as whole.
                if (n <= 0) return false;
                return sink.write(buf.data(), static_cast<std::size_t>(n));
            });
    });

    const std::vector<std::pair<std::string, const char*>> allowed = {{regex_escape("/gachapon.php"), "POST"},
                                                                      {regex_escape("/check_event_date.php"), "POST"},
                                                                      {pack_pattern, "GET, HEAD"}};
    for (const auto& [pattern, allow] : allowed) {
        auto refuse = [allow = allow](const httplib::Request&, httplib::Response& res) {
            method_not_allowed(res, allow);
        };
        if (std::string_view(allow) == "POST") svr.Get(pattern, refuse);
        else svr.Post(pattern, refuse);
        svr.Put(pattern, refuse);
        svr.Patch(pattern, refuse);
        svr.Delete(pattern, refuse);
        svr.Options(pattern, refuse);
    }
}

bool Service::run()
{
    if (!m_server) return false;
    return m_server->listen_after_bind();
}

void Service::stop()
{
    if (m_server) m_server->stop();
}

bool Service::is_running() const { return m_server && m_server->is_running(); }

}  // namespace service
