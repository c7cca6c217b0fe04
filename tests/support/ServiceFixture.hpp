// What the tests of the game web service share: a fixture that runs a Service on a free loopback
// port with throw-away certificates and calls it with the game's own HTTP client, and helpers that
// start the encore-service program and wait on it.
#pragma once

#include "Service.hpp"
#include "ServiceConfig.hpp"

#include "TestHttpsServer.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/TaskQueue.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

// Runs a web service over HTTPS inside the test process, or starts the service binary as a child,
// and waits on either with time limits. ServiceHttpsTest prepares certificates and a config in its
// constructor; start() then binds and serves on a second thread, while results reach the test
// through a task queue drained on its own thread. The service reads its clock and writes its log
// through the fixture, so both are shared between threads. For a child, spawn_service gives the
// pid for wait_exit and the pipe for first_line.
extern char** environ;

namespace service_test {

using engine::HttpRequest;
using engine::HttpResult;
using engine::HttpSettings;
using engine::TaskQueue;
using nlohmann::json;
using namespace std::chrono_literals;

inline const std::set<std::string> kCardIds = {
    "reded_schoolday",  "reded_live",      "darozo_schoolday", "dud_schoolday",         "voduva_schoolday",
    "vavoda_schoolday", "devoz_schoolday", "darozo_live",      "satanya_highwaytohell",
};

// Runs queued tasks on the calling thread. done is asked only after a drain, so it can watch what
// a task has just set.
inline bool drain_until(TaskQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Unlike drain_until, this runs no tasks and asks first, so a condition that already holds
// succeeds even with a limit of zero.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool has_header(const HttpResult& r, const std::string& line)
{
    return std::find(r.headers.begin(), r.headers.end(), line) != r.headers.end();
}

// A body that is not JSON gives a discarded value instead of an exception.
inline json body_json(const HttpResult& r) { return json::parse(r.body, nullptr, false); }

class ServiceHttpsTest : public ::testing::Test {
protected:
    ServiceHttpsTest()
    {
        certs = test_support::make_test_ca_and_cert(dir);
        std::string error;
        auto loaded = service::load_config(ENCORE_SERVICE_CONFIG, error);
        if (!loaded) throw std::runtime_error(error);
        config = *loaded;
        config.cert_file = certs.server_cert;
        config.key_file = certs.server_key;
        config.pack_file = dir + "/data.zip";
        config.bind_address = "127.0.0.1";
        // Port 0 lets the system pick a free port, which svc->port() gives after the bind.
        config.port = 0;
        config.read_timeout_ms = 500;
        config.threads = 4;
        // Sets the service's clock 24 hours before the event ends, so that tests do not depend on
        // the real date. The loaded config must have an event end.
        now_seconds =
            std::chrono::duration_cast<std::chrono::seconds>((*config.event_end - 24h).time_since_epoch()).count();
    }

    ~ServiceHttpsTest() override
    {
        // The service calls back into the fixture from its thread, so it is stopped and joined
        // before the members go. Destroying a joinable std::thread would end the program.
        if (svc) svc->stop();
        if (server_thread.joinable()) server_thread.join();
        test_support::remove_tree(dir);
    }

    void start()
    {
        // The clock function loads now_seconds at each call, so a test can move the time while the
        // service runs.
        svc = std::make_unique<service::Service>(
            config, [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now_seconds.load())); },
            [this](const std::string& line) {
                std::lock_guard lock(log_mutex);
                log.push_back(line);
            });
        std::string error;
        ASSERT_TRUE(svc->bind(error)) << error;
        ASSERT_GT(svc->port(), 0);
        server_thread = std::thread([this] { svc->run(); });
        ASSERT_TRUE(eventually([this] { return svc->is_running(); }));
    }

    HttpSettings settings(const std::string& ca) const
    {
        HttpSettings s;
        s.ca_bundle = ca;
        // The two limits add up to 8 s, below the 10 s of drain_until, so a slow request can
        // report its own timeout before complete() gives up.
        s.connect_timeout_ms = 3000;
        s.transfer_timeout_ms = 5000;
        return s;
    }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(svc->port()) + path; }

    HttpResult complete(HttpRequest& req)
    {
        std::vector<HttpResult> got;
        // Connecting after the request has started relies on completions being delivered by
        // queue.drain() and not before.
        const int id = req.request_completed.connect([&](const HttpResult& r) { got.push_back(r); });
        const bool arrived = drain_until(queue, [&] { return !got.empty(); });
        req.request_completed.disconnect(id);
        EXPECT_TRUE(arrived) << "no completion within the time limit";
        return got.empty() ? HttpResult{} : got.front();
    }

    HttpResult post_json(const std::string& path, const json& data)
    {
        HttpRequest req(queue, settings(certs.ca_cert));
        EXPECT_EQ(req.post_json(url(path), data), engine::OK);
        return complete(req);
    }

    HttpResult send(const std::string& path, HttpRequest::Method method, std::string body = {})
    {
        HttpRequest req(queue, settings(certs.ca_cert));
        EXPECT_EQ(req.request(url(path), {"Content-Type: application/json"}, method, std::move(body)), engine::OK);
        return complete(req);
    }

    std::vector<std::string> log_lines()
    {
        std::lock_guard lock(log_mutex);
        return log;
    }

    std::string dir = test_support::make_temp_dir("encore-service-https");
    test_support::TestCertFiles certs;
    service::ServiceConfig config;
    std::atomic<long long> now_seconds{0};
    std::unique_ptr<service::Service> svc;
    std::thread server_thread;
    std::mutex log_mutex;
    std::vector<std::string> log;
    TaskQueue queue;
};

// The caller owns out and has to close it. pid stays -1 when no process was started, so look at it
// before waiting.
struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

inline Child spawn_service(const std::vector<std::string>& args, const std::string& stderr_file)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order added: the pipe must become standard output
    // before its original ends are closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {ENCORE_SERVICE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of all, so that list must be complete first; growing it later
    // could move them.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, a reader would not see the end of the pipe after
    // the child exits.
    close(pipe_fds[1]);
    child.out = pipe_fds[0];
    return child;
}

// Reads the child's standard output up to the first line break (bounded in time and size).
inline std::string first_line(int fd, std::chrono::milliseconds limit = 10000ms)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text.find('\n') == std::string::npos && text.size() < 4096) {
        // Worked out anew each round, so the limit covers the whole wait and not each read.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) != 1) break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

// Exit code of the child, or -1 when it did not end in time (it is then killed).
inline int wait_exit(pid_t pid, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // A child ended by a signal gives 128 plus the signal number, as in a shell: SIGTERM is 15
        // and gives 143.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(5ms);
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this blocking wait comes to an end, and it reaps the
    // child.
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace service_test
