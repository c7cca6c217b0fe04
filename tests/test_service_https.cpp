// The game web service over real HTTPS on 127.0.0.1, called with the game's own HTTP client
// verifying the service's certificate against a throw-away authority.
#if defined(ENCORE_SERVICE_LIB) && defined(CPPHTTPLIB_OPENSSL_SUPPORT)

#include "Service.hpp"
#include "ServiceConfig.hpp"

#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/TaskQueue.hpp"
#include "support/TestHttpsServer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

extern char** environ;

using engine::HttpRequest;
using engine::HttpResult;
using engine::HttpSettings;
using engine::TaskQueue;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const std::set<std::string> kCardIds = {
    "reded_schoolday",  "reded_live",      "darozo_schoolday", "dud_schoolday",         "voduva_schoolday",
    "vavoda_schoolday", "devoz_schoolday", "darozo_live",      "satanya_highwaytohell",
};

bool drain_until(TaskQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_header(const HttpResult& r, const std::string& line)
{
    return std::find(r.headers.begin(), r.headers.end(), line) != r.headers.end();
}

json body_json(const HttpResult& r) { return json::parse(r.body, nullptr, false); }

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
        config.port = 0;
        config.read_timeout_ms = 500;
        config.threads = 4;
        now_seconds =
            std::chrono::duration_cast<std::chrono::seconds>((*config.event_end - 24h).time_since_epoch()).count();
    }

    ~ServiceHttpsTest() override
    {
        if (svc) svc->stop();
        if (server_thread.joinable()) server_thread.join();
        test_support::remove_tree(dir);
    }

    void start()
    {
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
        s.connect_timeout_ms = 3000;
        s.transfer_timeout_ms = 5000;
        return s;
    }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(svc->port()) + path; }

    HttpResult complete(HttpRequest& req)
    {
        std::vector<HttpResult> got;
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

}  // namespace

TEST_F(ServiceHttpsTest, CardDrawAnswersWithACatalogueCardOrTheCurrentVersion)
{
    start();
    for (const std::string kind : {"simple", "special"}) {
        const HttpResult r = post_json("/gachapon.php", json{{"type_gacha", kind}, {"version_game", {1, 0, 0}}});
        ASSERT_EQ(r.result, engine::COMPLETED);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(has_header(r, "Content-Type: application/json"));
        const json answer = body_json(r);
        ASSERT_TRUE(answer.is_object()) << r.body;
        EXPECT_EQ(answer.value("status", ""), "OK") << r.body;
        EXPECT_TRUE(kCardIds.count(answer.value("id_card", ""))) << r.body;
    }

    const HttpResult old = post_json("/gachapon.php", json{{"type_gacha", "simple"}, {"version_game", {0, 9, 9}}});
    ASSERT_EQ(old.status, 200);
    EXPECT_EQ(body_json(old), (json{{"status", "NO_CURRENT_VERSION"}, {"current_version", {1, 0, 0}}}));
}

TEST_F(ServiceHttpsTest, EventDateCheckFollowsTheServicesClock)
{
    start();
    const json nothing{{"data", nullptr}};
    HttpResult r = post_json("/check_event_date.php", nothing);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(body_json(r), (json{{"valid", true}}));

    now_seconds = std::chrono::duration_cast<std::chrono::seconds>(config.event_end->time_since_epoch()).count();
    r = post_json("/check_event_date.php", nothing);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(body_json(r), (json{{"valid", false}}));
}

TEST_F(ServiceHttpsTest, BadRequestsGetAStatusAndAJsonError)
{
    start();
    struct Case {
        const char* path;
        HttpRequest::Method method;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"/gachapon.php", HttpRequest::POST, "{\"type_gacha\": ", 400},
        {"/gachapon.php", HttpRequest::POST, R"({"type_gacha": "gold", "version_game": [1, 0, 0]})", 400},
        {"/gachapon.php", HttpRequest::POST, R"({"type_gacha": "simple", "version_game": "1.0.0"})", 400},
        {"/gachapon.php", HttpRequest::POST, std::string(16 * 1024, ' '), 413},
        {"/check_event_date.php", HttpRequest::POST, "nope", 400},
        {"/check_event_date.php", HttpRequest::POST, std::string(64 * 1024, '{'), 413},
        {"/gachapon.php", HttpRequest::GET, "", 405},
        {"/check_event_date.php", HttpRequest::PUT, "{}", 405},
        {"/data.zip", HttpRequest::POST, "{}", 405},
        {"/gachapon.phpx", HttpRequest::POST, "{}", 404},
        {"/gachaponXphp", HttpRequest::POST, "{}", 404},
        {"/", HttpRequest::GET, "", 404},
        {"/../etc/passwd", HttpRequest::GET, "", 404},
    };
    for (const auto& c : cases) {
        const HttpResult r = send(c.path, c.method, c.body);
        ASSERT_EQ(r.result, engine::COMPLETED) << c.path << " " << c.status;
        EXPECT_EQ(r.status, c.status) << c.path << " " << r.body;
        const json answer = body_json(r);
        EXPECT_TRUE(answer.is_object() && answer.contains("error") && answer["error"].is_string())
            << c.path << ": " << r.body;
        EXPECT_EQ(r.body.find("exception"), std::string::npos) << r.body;
    }
}

TEST_F(ServiceHttpsTest, DataPackIsStreamedWithItsLengthAndMissingOneIs404)
{
    // Several read chunks, and a size that is not a multiple of one.
    std::string pack(3 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<char>((i * 31 + i / 977) & 0xff);
    {
        std::ofstream out(config.pack_file, std::ios::binary);
        out.write(pack.data(), static_cast<std::streamsize>(pack.size()));
    }
    start();

    HttpRequest req(queue, settings(certs.ca_cert));
    const std::string target = dir + "/downloaded.zip";
    ASSERT_EQ(req.download_to_file(url("/data.zip"), target), engine::OK);
    const HttpResult r = complete(req);
    ASSERT_EQ(r.result, engine::COMPLETED);
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(has_header(r, "Content-Length: " + std::to_string(pack.size())));
    EXPECT_EQ(req.body_size(), static_cast<std::int64_t>(pack.size()));
    EXPECT_EQ(req.downloaded_bytes(), static_cast<std::int64_t>(pack.size()));
    EXPECT_TRUE(read_file(target) == pack) << "downloaded pack differs";

    // HEAD tells the length without sending the pack.
    const HttpResult head = send("/data.zip", HttpRequest::HEAD);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(has_header(head, "Content-Length: " + std::to_string(pack.size())));
    EXPECT_TRUE(head.body.empty());

    std::filesystem::remove(config.pack_file);
    const HttpResult missing = send("/data.zip", HttpRequest::GET);
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(body_json(missing).contains("error")) << missing.body;

    // A folder in the pack's place is not served either.
    std::filesystem::create_directory(config.pack_file);
    EXPECT_EQ(send("/data.zip", HttpRequest::GET).status, 404);
}

TEST_F(ServiceHttpsTest, ClientRefusesACertificateFromAnotherAuthority)
{
    start();
    const std::string other_dir = dir + "/other";
    std::filesystem::create_directory(other_dir);
    const auto other = test_support::make_test_ca_and_cert(other_dir);

    for (const std::string& ca : {other.ca_cert, std::string()}) {  // another authority; the system's store
        HttpRequest req(queue, settings(ca));
        ASSERT_EQ(req.post_json(url("/check_event_date.php"), json{{"data", nullptr}}), engine::OK);
        const HttpResult r = complete(req);
        EXPECT_EQ(r.result, engine::TLS_HANDSHAKE_ERROR) << (ca.empty() ? "system store" : ca);
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(ServiceHttpsTest, EachRequestLogsOneLineWithoutItsBody)
{
    start();
    post_json("/gachapon.php", json{{"type_gacha", "special"}, {"version_game", {1, 0, 0}}});
    send("/gachapon.php", HttpRequest::POST, R"({"type_gacha": "secret_kind", "version_game": [1, 0, 0]})");
    send("/no%01where", HttpRequest::GET);  // decoded by the server to a control character
    // The line is written once the answer has gone out, so it may trail the completion a little.
    ASSERT_TRUE(eventually([&] { return log_lines().size() >= 3; }));
    std::this_thread::sleep_for(50ms);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::regex shape(
        R"(^time=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ client=127\.0\.0\.1 method=[A-Z]+ path=\S+ status=\d{3} ms=\d+\.\d\d bytes=\d+$)");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        EXPECT_EQ(line.find("special"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret_kind"), std::string::npos) << line;
    }
    EXPECT_NE(lines[0].find(" method=POST path=/gachapon.php status=200 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" method=POST path=/gachapon.php status=400 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" method=GET path=/no%01where status=404 "), std::string::npos) << lines[2];
}

TEST_F(ServiceHttpsTest, SecondServiceCannotTakeAPortInUse)
{
    start();
    service::ServiceConfig same = config;
    same.port = svc->port();
    service::Service second(same);
    std::string error;
    EXPECT_FALSE(second.bind(error));
    EXPECT_NE(error.find(std::to_string(same.port)), std::string::npos) << error;
}

TEST_F(ServiceHttpsTest, SilentClientIsDisconnectedAfterTheReadTimeout)
{
    start();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(svc->port()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Never start the handshake. The service must close the connection on its own; give it far
    // longer than its 500 ms read time-out so a slow machine does not fail the test.
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 10000);
    ASSERT_EQ(ready, 1) << "the service kept a silent connection open";
    char byte = 0;
    EXPECT_LE(recv(fd, &byte, 1, 0), 0);
    close(fd);

    // And it still serves others.
    EXPECT_EQ(post_json("/check_event_date.php", json{{"data", nullptr}}).status, 200);
}

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

Child spawn_service(const std::vector<std::string>& args, const std::string& stderr_file)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {ENCORE_SERVICE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    child.out = pipe_fds[0];
    return child;
}

// Reads the child's standard output up to the first line break (bounded in time and size).
std::string first_line(int fd, std::chrono::milliseconds limit = 10000ms)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text.find('\n') == std::string::npos && text.size() < 4096) {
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
int wait_exit(pid_t pid, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(5ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

TEST_F(ServiceHttpsTest, ProgramPrintsItsFreePortServesAndStopsOnSigterm)
{
    const std::string err = dir + "/stderr.txt";
    Child child = spawn_service({"--config", ENCORE_SERVICE_CONFIG, "--bind", "127.0.0.1", "--port", "0", "--cert",
                                 certs.server_cert, "--key", certs.server_key, "--pack", dir + "/none.zip"},
                                err);
    ASSERT_GT(child.pid, 0);
    const std::string line = first_line(child.out);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
        << "first line: " << line << "\nstderr: " << read_file(err);
    const std::string base = "https://127.0.0.1:" + m[1].str();

    HttpRequest req(queue, settings(certs.ca_cert));
    ASSERT_EQ(req.post_json(base + "/gachapon.php", json{{"type_gacha", "simple"}, {"version_game", {1, 0, 0}}}),
              engine::OK);
    const HttpResult r = complete(req);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(kCardIds.count(body_json(r).value("id_card", ""))) << r.body;

    kill(child.pid, SIGTERM);
    EXPECT_EQ(wait_exit(child.pid), 0) << read_file(err);
    close(child.out);
    EXPECT_NE(read_file(err).find("method=POST path=/gachapon.php status=200"), std::string::npos) << read_file(err);
}

TEST_F(ServiceHttpsTest, ProgramRefusesBadFlagsAndMissingCertificates)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, 2, "unknown argument"},
        {{"--port"}, 2, "--port needs a value"},
        {{"--port", "99999"}, 2, "--port must be"},
        {{"--port", "12ab"}, 2, "--port must be"},
        {{"--config", dir + "/nothing.json"}, 1, dir + "/nothing.json"},
        {{"--port", "0", "--cert", dir + "/absent.pem", "--key", certs.server_key}, 1, dir + "/absent.pem"},
        // A key that does not belong to the certificate.
        {{"--port", "0", "--cert", certs.server_cert, "--key", certs.ca_key}, 1, "matching pair"},
    };
    for (const auto& c : cases) {
        const std::string err = dir + "/stderr.txt";
        Child child = spawn_service(c.args, err);
        ASSERT_GT(child.pid, 0);
        const int code = wait_exit(child.pid);
        close(child.out);
        const std::string text = read_file(err);
        EXPECT_EQ(code, c.exit_code) << c.args[0] << "\n" << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.args[0] << "\n" << text;
        EXPECT_EQ(text.find("BEGIN"), std::string::npos) << "key material in the message: " << text;
    }
}

#endif  // ENCORE_SERVICE_LIB && CPPHTTPLIB_OPENSSL_SUPPORT
