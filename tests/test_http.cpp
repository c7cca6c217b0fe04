// The tests need the cpp-httplib library, whose pkg-config flags define CPPHTTPLIB_OPENSSL_SUPPORT.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT

#include "engine/AtomicFile.hpp"
#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Http.hpp"
#include "engine/TaskQueue.hpp"
#include "support/TestHttpsServer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>

using engine::HttpRequest;
using engine::HttpResult;
using engine::HttpSettings;
using engine::TaskQueue;
using test_support::TestHttpsServer;
using namespace std::chrono_literals;

namespace {

// Lets a handler on the server thread wait until the test lets it go on (bounded, so a failing
// test cannot hang the server's shutdown).
class Gate {
public:
    // The flag stays set, so one call frees the threads that wait now and those that come later.
    // Opening twice does no harm, which lets TearDown open a gate the test has already opened.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    // Returns false if the limit passes with the gate still closed. The predicate covers both
    // spurious wake-ups and a gate that was opened before the wait began.
    bool wait(std::chrono::milliseconds limit = 5000ms)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Drains the queue the way the frame loop does until `done` holds or the time runs out.
bool drain_until(TaskQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Completion handlers run inside this call, on the test's own thread, so they may change
        // the test's local variables without a lock. `done` is asked right after it and so sees
        // what this pass delivered.
        queue.drain();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Unlike drain_until this leaves the queue alone, so `done` must come true through another thread,
// such as a server handler or the running transfer. It is asked before the clock, so it is checked
// at least once even with a limit of zero.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 10000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A port on 127.0.0.1 on which nothing listens.
int closed_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which lets the system pick a free one; getsockname then reads back
    // which it was. The socket is closed without ever listening, so a connection to that port is
    // refused.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Makes bytes that depend on their position, so that lost, repeated or swapped blocks show up in a
// comparison. `i * 7` alone would repeat every 256 bytes; the slower `i / 251` shifts the pattern.
// Index 0 gives 0, while index 256 gives 1792 + 1 = 1793, whose low byte is 1.
std::string pattern_bytes(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return s;
}

// A file that cannot be opened reads as an empty string, so tests that care whether a file is
// there ask the file system instead.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the whole line, name and value, including the case of the letters.
bool has_header(const HttpResult& r, const std::string& line)
{
    return std::find(r.headers.begin(), r.headers.end(), line) != r.headers.end();
}

// Gives each test its own HTTPS server, task queue and temporary folder. The test adds its routes,
// starts the server, sends requests through `queue` and drains it to receive the results. Members
// are destroyed in reverse order, so the server goes before the gate and the counter that its
// handlers use.
class HttpTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Free any handler still waiting, so the server can stop.
        release.open();
        // TearDown also runs after a failed ASSERT has left the test early, so the folder is
        // removed in that case too.
        test_support::remove_tree(tmp);
    }

    HttpSettings settings() const
    {
        HttpSettings s;
        // The server's certificate comes from a test authority, so the client has to be told to
        // accept that authority.
        s.ca_bundle = srv.ca_path();
        s.connect_timeout_ms = 3000;
        // Shorter than the 10 s that drain_until waits, so a request that hangs ends in a TIMEOUT
        // result and not in a missing completion.
        s.transfer_timeout_ms = 5000;
        return s;
    }
    std::string url(const std::string& path) const { return srv.base_url() + path; }

    // Waits for exactly one completion of `req`, delivered through the queue.
    HttpResult complete(HttpRequest& req)
    {
        std::vector<HttpResult> got;
        // Connecting after the request has started loses nothing: a completion is delivered by a
        // drain, and the first drain comes on the next line.
        const int id = req.request_completed.connect([&](const HttpResult& r) { got.push_back(r); });
        const bool arrived = drain_until(queue, [&] { return !got.empty(); });
        // The handler refers to the local `got`, so it must be gone before this function returns.
        req.request_completed.disconnect(id);
        EXPECT_TRUE(arrived) << "no completion within the time limit";
        EXPECT_EQ(got.size(), 1u);
        EXPECT_FALSE(req.busy());
        // The EXPECT checks above do not stop the function, so `got` may still be empty here and
        // front() would then be invalid.
        return got.empty() ? HttpResult{} : got.front();
    }

    // A handler that blocks until `release` opens, then answers "late".
    void add_slow_route(const std::string& path)
    {
        srv.server().Get(path, [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test that sees the number rise knows its request is
            // being handled and has no answer yet.
            ++slow_entered;
            release.wait();
            res.set_content("late", "text/plain");
        });
    }

    Gate release;
    // Atomic because server threads raise it while the test thread reads it.
    std::atomic<int> slow_entered{0};
    std::string tmp = test_support::make_temp_dir("encore-http-test");
    TestHttpsServer srv;
    TaskQueue queue;
};

TEST_F(HttpTest, JsonPostArrivesWithBodyAndContentTypeAsItsOnlyExtraHeader)
{
    // The handler runs on a server thread, so the lock guards the two vectors against the checks
    // at the end of the test.
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::vector<httplib::Headers> headers;
    srv.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        bodies.push_back(req.body);
        headers.push_back(req.headers);
        res.set_content(R"({"ok":true})", "application/json");
    });
    // Routes are added before the start, so the server's threads do not read the route table while
    // it is changing.
    srv.start();

    // curl adds "Expect: 100-continue" to large bodies unless told not to; both sizes must be clean.
    const std::vector<nlohmann::json> payloads = {
        nlohmann::json{{"data", nullptr}},
        nlohmann::json{{"data", std::string(2 * 1024 * 1024, 'x')}},
    };
    for (const auto& payload : payloads) {
        HttpRequest req(queue, settings());
        std::vector<HttpResult> got;
        req.request_completed.connect([&](const HttpResult& r) { got.push_back(r); });
        ASSERT_EQ(req.post_json(url("/echo"), payload), engine::OK);
        EXPECT_TRUE(req.busy());

        // The completion waits in the queue until the frame loop drains it.
        ASSERT_TRUE(wait_for([&] { return !queue.empty(); }));
        // The result already lies in the queue, yet the handler has not run: the transfer does not
        // call it from its own thread.
        EXPECT_TRUE(got.empty());
        queue.drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(req.busy());
        EXPECT_EQ(got[0].result, engine::COMPLETED);
        EXPECT_EQ(got[0].status, 200);
        EXPECT_EQ(got[0].body, R"({"ok":true})");
        EXPECT_TRUE(has_header(got[0], "Content-Type: application/json"));
    }

    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), payloads.size());
    // The requests ran one after another, so body i belongs to payload i.
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // Comparing parsed values keeps the check free of spacing and key order.
        EXPECT_EQ(nlohmann::json::parse(bodies[i]), payloads[i]);
        // httplib adds the connection's addresses as pseudo headers; they never crossed the wire.
        const std::set<std::string> standard = {"Host",       "Accept",      "Content-Length", "LOCAL_ADDR",
                                                "LOCAL_PORT", "REMOTE_ADDR", "REMOTE_PORT"};
        // Whatever is not in the list above counts as extra, with its value. A User-Agent or an
        // Expect header would therefore fail the test just as an unknown one would.
        std::set<std::string> extra;
        for (const auto& [name, value] : headers[i])
            if (!standard.count(name)) extra.insert(name + ": " + value);
        EXPECT_EQ(extra, std::set<std::string>{"Content-Type: application/json"}) << "payload " << i;
    }
}

TEST_F(HttpTest, ErrorStatusIsACompletedRequestWithItsStatusAndBody)
{
    srv.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    srv.start();
    HttpRequest req(queue, settings());
    ASSERT_EQ(req.request(url("/missing"), {}), engine::OK);
    const HttpResult r = complete(req);
    // COMPLETED means that an answer arrived in full; whether the answer was good is told by the
    // status alone.
    EXPECT_EQ(r.result, engine::COMPLETED);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "not here");
}

TEST_F(HttpTest, ServerThatCannotBeVerifiedIsRefusedBeforeAnyRequestIsSent)
{
    // Rises only when a request gets as far as the handler, so zero at the end shows that the
    // handshake stopped each case first.
    std::atomic<int> served{0};
    srv.server().Post("/echo", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("{}", "application/json");
    });
    srv.start();
    // A second authority that did not sign the certificate the server uses.
    const auto other_ca = test_support::make_test_ca_and_cert(tmp);

    struct Case {
        const char* what;
        std::string ca_bundle;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"certificate from another authority", other_ca.ca_cert, url("/echo")},
        // The certificate names 127.0.0.1 only.
        {"host name mismatch", srv.ca_path(), "https://localhost:" + std::to_string(srv.port()) + "/echo"},
        {"missing CA bundle", tmp + "/no-such-bundle.pem", url("/echo")},
    };
    for (const auto& c : cases) {
        HttpSettings s = settings();
        s.ca_bundle = c.ca_bundle;
        HttpRequest req(queue, s);
        // Starting succeeds in each case. The refusal comes later, through the completion, with
        // status 0 because no HTTP answer was received.
        ASSERT_EQ(req.post_json(c.url, nlohmann::json{{"data", nullptr}}), engine::OK) << c.what;
        const HttpResult r = complete(req);
        EXPECT_EQ(r.result, engine::TLS_HANDSHAKE_ERROR) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
    EXPECT_EQ(served.load(), 0);
}

TEST_F(HttpTest, ConnectionRefusedGivesCantConnect)
{
    HttpRequest req(queue, settings());
    // The address itself is valid, so the call returns OK and the failed connection is reported in
    // the result.
    ASSERT_EQ(req.request("https://127.0.0.1:" + std::to_string(closed_port()) + "/", {}), engine::OK);
    const HttpResult r = complete(req);
    EXPECT_EQ(r.result, engine::CANT_CONNECT);
    EXPECT_EQ(r.status, 0);
}

TEST_F(HttpTest, UnknownHostGivesCantResolve)
{
    HttpRequest req(queue, settings());
    // .invalid never resolves; the lookup either fails or, with no resolver at all, times out.
    ASSERT_EQ(req.request("https://encore-test.invalid/", {}), engine::OK);
    const HttpResult r = complete(req);
    EXPECT_TRUE(r.result == engine::CANT_RESOLVE || r.result == engine::TIMEOUT) << r.result;
}

TEST_F(HttpTest, BodyOverTheCapIsRefusedWithOrWithoutContentLength)
{
    // The size lies on the edge of the caps below: a cap of 4999 refuses these 5000 bytes and a
    // cap of 5000 lets them through.
    const std::string big = pattern_bytes(5000);
    srv.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    srv.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // A chunked answer names no length in advance, so the client can find the excess only by
        // counting what arrives. Each write sends 1000 bytes, five in all, which needs the size to
        // be a multiple of 1000.
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
            for (std::size_t at = 0; at < big.size(); at += 1000) sink.write(big.data() + at, 1000);
            sink.done();
            return true;
        });
    });
    srv.start();

    struct Case {
        const char* path;
        std::size_t cap;
        int result;
    };
    const std::vector<Case> cases = {
        {"/sized", 4999, engine::BODY_SIZE_LIMIT_EXCEEDED},
        {"/chunked", 4999, engine::BODY_SIZE_LIMIT_EXCEEDED},
        {"/sized", 5000, engine::COMPLETED},
        {"/chunked", 5000, engine::COMPLETED},
    };
    for (const auto& c : cases) {
        HttpSettings s = settings();
        s.max_body_bytes = c.cap;
        HttpRequest req(queue, s);
        ASSERT_EQ(req.request(url(c.path), {}), engine::OK);
        const HttpResult r = complete(req);
        EXPECT_EQ(r.result, c.result) << c.path << " cap " << c.cap;
        // A refused body is dropped whole; the part that came in before the cap is not handed out.
        EXPECT_EQ(r.body, c.result == engine::COMPLETED ? big : std::string()) << c.path << " cap " << c.cap;
    }
}

TEST_F(HttpTest, SlowAnswerTimesOut)
{
    add_slow_route("/slow");
    srv.start();
    HttpSettings s = settings();
    // Far below the 5 s that the handler may wait, so the client gives up first. The handler
    // itself is let go in TearDown.
    s.transfer_timeout_ms = 300;
    HttpRequest req(queue, s);
    ASSERT_EQ(req.request(url("/slow"), {}), engine::OK);
    EXPECT_EQ(complete(req).result, engine::TIMEOUT);
}

TEST_F(HttpTest, DownloadWritesTheFileAndCountsBytesWhileItRuns)
{
    // The odd 5 bytes make the last block a short one: after the first 1 MiB, 32 blocks of 64 KiB
    // and one of 5 bytes remain.
    const std::string pack = pattern_bytes(3 * 1024 * 1024 + 5);
    const std::size_t first_part = 1024 * 1024;
    Gate rest;
    srv.server().Get("/pack", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            pack.size(), "application/zip", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The server calls this provider again with the offset reached so far. Holding it
                // at exactly 1 MiB makes the client's counters stand still while the test reads
                // them.
                if (offset == first_part) rest.wait();
                // While in the first part, offer no more than what is left of it. An offset that
                // stepped over `first_part` would miss the gate above, and the transfer would run
                // on during the checks.
                const std::size_t n =
                    offset < first_part ? first_part - offset : std::min<std::size_t>(64 * 1024, pack.size() - offset);
                return sink.write(pack.data() + offset, n);
            });
    });
    // File hosts answer with a redirect first; its own small body must not reach the file.
    srv.server().Get("/pack-link", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/pack");
        res.set_content("moved", "text/plain");
    });
    srv.start();

    const std::string file = tmp + "/data.zip";
    {
        std::ofstream old(file, std::ios::binary);
        old << std::string(pack.size() + 1000, 'o');  // a longer, stale file is replaced, not patched
    }
    HttpRequest req(queue, settings());
    ASSERT_EQ(req.download_to_file(url("/pack-link"), file), engine::OK);
    ASSERT_TRUE(wait_for([&] { return req.downloaded_bytes() >= static_cast<std::int64_t>(first_part); }));
    // Exactly the first part: the five bytes of "moved" from the redirect are not counted.
    EXPECT_EQ(req.downloaded_bytes(), static_cast<std::int64_t>(first_part));
    // The total is known from Content-Length while most of the file is still to come, so progress
    // can be shown during the download.
    EXPECT_EQ(req.body_size(), static_cast<std::int64_t>(pack.size()));
    EXPECT_TRUE(req.busy());
    rest.open();

    const HttpResult r = complete(req);
    EXPECT_EQ(r.result, engine::COMPLETED);
    EXPECT_EQ(r.status, 200);
    // The bytes went to the file, so the result does not carry them a second time.
    EXPECT_TRUE(r.body.empty());
    EXPECT_TRUE(has_header(r, "Content-Length: " + std::to_string(pack.size())));
    EXPECT_EQ(req.downloaded_bytes(), static_cast<std::int64_t>(pack.size()));
    EXPECT_EQ(req.body_size(), static_cast<std::int64_t>(pack.size()));
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read_file(file) == pack);
}

TEST_F(HttpTest, DownloadWithoutContentLengthHasUnknownSize)
{
    const std::string data = pattern_bytes(300000);
    srv.server().Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t offset, httplib::DataSink& sink) {
            sink.write(data.data() + offset, std::min<std::size_t>(50000, data.size() - offset));
            // Six calls of 50000 bytes cover the 300000. The one at offset 250000 reaches the end
            // and closes the stream.
            if (offset + 50000 >= data.size()) sink.done();
            return true;
        });
    });
    srv.start();
    HttpRequest req(queue, settings());
    ASSERT_EQ(req.download_to_file(url("/stream"), tmp + "/stream.bin"), engine::OK);
    const HttpResult r = complete(req);
    EXPECT_EQ(r.result, engine::COMPLETED);
    // Without a Content-Length the size stays -1 even after the end, so code that shows progress
    // must expect it. The count of received bytes works all the same.
    EXPECT_EQ(req.body_size(), -1);
    EXPECT_EQ(req.downloaded_bytes(), static_cast<std::int64_t>(data.size()));
    EXPECT_TRUE(read_file(tmp + "/stream.bin") == data);
}

TEST_F(HttpTest, DownloadFailuresAreReportedByKindAndLeaveTheFileAsItWas)
{
    const std::string data = pattern_bytes(20000);
    srv.server().Get("/file", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(data, "application/octet-stream");
    });
    srv.start();

    struct Case {
        const char* what;
        std::string path;
        std::int64_t cap;
        int result;
        // Only the case of the file that cannot grow sets this; the other rows keep the default,
        // which adds no limit.
        rlim_t file_size_limit = RLIM_INFINITY;
    };
    const std::vector<Case> cases = {
        {"folder missing", tmp + "/no/such/folder/file.bin", 1 << 30, engine::DOWNLOAD_FILE_CANT_OPEN},
        {"over the download cap", tmp + "/capped.bin", 19999, engine::BODY_SIZE_LIMIT_EXCEEDED},
        // The system refuses to let the file grow, as a full disk would.
        {"file cannot grow", tmp + "/full.bin", 1 << 30, engine::DOWNLOAD_FILE_WRITE_ERROR, 5000},
        // A device in the file's place is neither written nor replaced.
        {"a device", "/dev/null", 1 << 30, engine::DOWNLOAD_FILE_CANT_OPEN},
        // The body cap of requests does not apply to downloads.
        {"exactly the cap", tmp + "/exact.bin", 20000, engine::COMPLETED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Searching at position 0 only makes this a test for the start of the path.
        const bool device = c.path.rfind("/dev/", 0) == 0;
        // Puts down old content to be kept or replaced. With the folder missing there is nowhere
        // to put it, and the device must not be written to by the test either.
        if (!device && c.result != engine::DOWNLOAD_FILE_CANT_OPEN) {
            std::ofstream(c.path, std::ios::binary) << "earlier";
        }
        HttpSettings s = settings();
        // Far below the 20000 bytes sent, so the last case passes only if downloads go by their
        // own cap.
        s.max_body_bytes = 10;
        s.max_download_bytes = c.cap;
        HttpRequest req(queue, s);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Once it
        // is ignored, the write fails with an error that the download can report.
        auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, and it may not exceed the hard one. Leaving the hard
        // limit alone is what allows the old value to be put back later.
        limited.rlim_cur = std::min(c.file_size_limit, saved.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limited);
        ASSERT_EQ(req.download_to_file(url("/file"), c.path), engine::OK);
        const int result = complete(req).result;
        // The limit holds for the whole process, so it stays in force until the transfer has ended
        // and is lifted before anything else is checked.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(result, c.result);

        // Holds for success and failure alike: the temporary file has either become the real one
        // or been removed.
        EXPECT_FALSE(std::filesystem::exists(c.path + engine::kReplaceTempSuffix));
        if (device) {
            // Looks at the entry itself without following links, so a link or a plain file put in
            // its place would be noticed.
            EXPECT_TRUE(std::filesystem::is_character_file(std::filesystem::symlink_status(c.path)));
        } else if (c.result == engine::COMPLETED) {
            EXPECT_TRUE(read_file(c.path) == data);
        } else if (c.result != engine::DOWNLOAD_FILE_CANT_OPEN) {
            // The download failed part of the way, yet the old content is whole, because the new
            // bytes did not go into this file.
            EXPECT_EQ(read_file(c.path), "earlier");
        }
    }
}

TEST_F(HttpTest, DownloadReplacesTheFileOnlyOnceAWhole200Arrived)
{
    const std::string data = pattern_bytes(400000);
    srv.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such file here", "text/plain");
    });
    srv.server().Get("/cut", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(data.size(), "application/zip",
                                 [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // Sends four pieces of 50000 bytes and then breaks off at
                                     // 200000, although the header promised 400000. The client has
                                     // status 200 by then, but the transfer ends in
                                     // CONNECTION_ERROR.
                                     if (offset >= data.size() / 2) return false;
                                     return sink.write(data.data() + offset, 50000);
                                 });
    });
    srv.server().Get(
        "/file", [&](const httplib::Request&, httplib::Response& res) { res.set_content(data, "application/zip"); });
    add_slow_route("/slow");
    srv.start();

    const std::string file = tmp + "/data.zip";
    const std::string temp = file + engine::kReplaceTempSuffix;
    struct Case {
        const char* what;
        const char* path;
        int result;
        int status;
    };
    // The first row completes without any transport error, so the result code alone does not
    // decide whether the file is replaced. In the last row no answer had come, hence status 0.
    const Case cases[] = {
        {"another status", "/missing", engine::COMPLETED, 404},
        {"cut short", "/cut", engine::CONNECTION_ERROR, 200},
        {"cancelled", "/slow", engine::CANCELLED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that damage done by one case cannot hide in the next.
        std::ofstream(file, std::ios::binary) << "earlier pack";
        HttpRequest req(queue, settings());
        std::vector<HttpResult> got;
        req.request_completed.connect([&](const HttpResult& r) { got.push_back(r); });
        ASSERT_EQ(req.download_to_file(url(c.path), file), engine::OK);
        if (c.result == engine::CANCELLED) {
            // Wait until the server has the request, so that the cancel hits a transfer that is
            // really under way.
            ASSERT_TRUE(wait_for([&] { return slow_entered.load() > 0; }));
            req.cancel();
        }
        // Also stops once the facility is idle, since a cancel frees it at once. The result is
        // therefore checked only if one came, while the checks on the files below apply in every
        // case.
        ASSERT_TRUE(drain_until(queue, [&] { return !got.empty() || !req.busy(); }));
        if (!got.empty()) {
            EXPECT_EQ(got[0].result, c.result);
            EXPECT_EQ(got[0].status, c.status);
        }
        EXPECT_EQ(read_file(file), "earlier pack");
        EXPECT_FALSE(std::filesystem::exists(temp));
    }
    // The handler of the cancelled request is still waiting on the server; let it finish.
    release.open();

    // A link a crash or a stranger left in the temporary file's place is not written through.
    const std::string victim = tmp + "/victim";
    std::ofstream(victim) << "keep me";
    // The link takes the very name the download uses for its temporary file. Writing through it
    // would overwrite `victim`, which is checked below.
    std::filesystem::create_symlink(victim, temp);
    HttpRequest req(queue, settings());
    ASSERT_EQ(req.download_to_file(url("/file"), file), engine::OK);
    EXPECT_EQ(complete(req).result, engine::COMPLETED);
    EXPECT_TRUE(read_file(file) == data);
    EXPECT_EQ(read_file(victim), "keep me");
    // symlink_status describes the entry itself. Following the link would report a dangling one as
    // missing and hide that it was left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
}

TEST_F(HttpTest, BusyFacilityRefusesASecondRequestAndKeepsTheFirst)
{
    add_slow_route("/slow");
    srv.server().Get("/fast",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("fast", "text/plain"); });
    srv.start();

    HttpRequest req(queue, settings());
    std::vector<HttpResult> got;
    req.request_completed.connect([&](const HttpResult& r) {
        got.push_back(r);
        // A new request may start from the completion handler itself.
        if (got.size() == 1) {
            EXPECT_EQ(req.request(url("/fast"), {}), engine::OK);
        }
    });
    ASSERT_EQ(req.request(url("/slow"), {}), engine::OK);
    ASSERT_TRUE(wait_for([&] { return slow_entered.load() == 1; }));
    // All three ways to start a request are refused through the return value. They queue no
    // completion, which is why exactly two results are expected at the end.
    EXPECT_EQ(req.request(url("/fast"), {}), engine::ERR_BUSY);
    EXPECT_EQ(req.post_json(url("/fast"), nlohmann::json::object()), engine::ERR_BUSY);
    EXPECT_EQ(req.download_to_file(url("/fast"), tmp + "/never.bin"), engine::ERR_BUSY);
    // The refusal comes before the target file is touched.
    EXPECT_FALSE(std::filesystem::exists(tmp + "/never.bin"));
    EXPECT_TRUE(req.busy());
    release.open();

    ASSERT_TRUE(drain_until(queue, [&] { return got.size() == 2; }));
    EXPECT_EQ(got[0].body, "late");
    EXPECT_EQ(got[1].body, "fast");
    // The slow route was entered once, so the refused calls did not send the first request again.
    EXPECT_EQ(slow_entered.load(), 1);
}

TEST_F(HttpTest, DestroyingAFacilityMidRequestDropsItsCompletion)
{
    add_slow_route("/slow");
    srv.start();
    int completions = 0;
    // Held by pointer so that the test can destroy the facility at a chosen moment, with the
    // request still running.
    auto req = std::make_unique<HttpRequest>(queue, settings());
    req->request_completed.connect([&](const HttpResult&) { ++completions; });
    ASSERT_EQ(req->request(url("/slow"), {}), engine::OK);
    ASSERT_TRUE(wait_for([&] { return slow_entered.load() == 1; }));

    const auto before = std::chrono::steady_clock::now();
    req.reset();
    // The destructor must not wait for the server's answer (the handler waits up to 5 s).
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    // Only now can the server answer. Draining at once and again after a pause gives a stray
    // completion the chance to show itself.
    release.open();
    queue.drain();
    std::this_thread::sleep_for(50ms);
    queue.drain();
    EXPECT_EQ(completions, 0);
}

TEST_F(HttpTest, CancelFreesTheFacilityAtOnce)
{
    add_slow_route("/slow");
    srv.server().Get("/fast",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("fast", "text/plain"); });
    srv.start();
    HttpRequest req(queue, settings());
    std::vector<HttpResult> got;
    req.request_completed.connect([&](const HttpResult& r) { got.push_back(r); });

    ASSERT_EQ(req.request(url("/slow"), {}), engine::OK);
    ASSERT_TRUE(wait_for([&] { return slow_entered.load() == 1; }));
    req.cancel();
    // Free before the queue is drained: the caller need not wait for the CANCELLED completion
    // before starting again.
    EXPECT_FALSE(req.busy());
    queue.drain();
    // One drain is enough, so the CANCELLED result is already queued when cancel() returns.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].result, engine::CANCELLED);

    // A request started right after a cancel reports only its own completion.
    ASSERT_EQ(req.request(url("/slow"), {}), engine::OK);
    ASSERT_TRUE(wait_for([&] { return slow_entered.load() == 2; }));
    req.cancel();
    // Started with no drain after the cancel, so the CANCELLED result of the second slow request
    // has not been delivered. It is dropped, and the next result to arrive is the one for "/fast".
    ASSERT_EQ(req.request(url("/fast"), {}), engine::OK);
    ASSERT_TRUE(drain_until(queue, [&] { return got.size() >= 2; }));
    // One more pass, so that a late extra completion would raise the count checked next.
    queue.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].result, engine::COMPLETED);
    EXPECT_EQ(got[1].body, "fast");
}

TEST_F(HttpTest, OnlyPlainWebAddressesAndSafeHeadersAreRequested)
{
    // The server is not started in this test: the refusals must come from looking at the
    // arguments, before any connection.
    HttpRequest req(queue, settings());
    int completions = 0;
    req.request_completed.connect([&](const HttpResult&) { ++completions; });
    std::vector<std::string> lines;
    // The sink refers to the local `lines`, so it is removed again before the test ends.
    engine::set_console_sink([&](std::string_view line) { lines.emplace_back(line); });
    // The address with a zero byte is built with an explicit length; taken as a plain literal it
    // would end at that byte and become a valid address. The last entry has characters that are
    // all allowed and is refused for its length.
    const std::vector<std::string> urls = {
        "file:///etc/passwd",
        "ftp://127.0.0.1/file",
        "gopher://127.0.0.1/",
        "javascript:alert(1)",
        "",
        "https://",
        "http:///path",
        "https://127.0.0.1/a b",
        "https://127.0.0.1/\r\nX-Injected: 1",
        "https://127.0.0.1/\x7f",
        std::string("https://127.0.0.1/\0x", 21),
        "https://127.0.0.1/" + std::string(9000, 'a'),
    };
    // Each address is refused twice, once by each way of starting, and each refusal writes one
    // line. That makes 2 * 12 lines here; the 3 header cases and the GET with a body bring the
    // total to 28.
    for (const auto& u : urls) {
        EXPECT_EQ(req.request(u, {}), engine::ERR_INVALID_PARAMETER) << u;
        EXPECT_EQ(req.download_to_file(u, tmp + "/x.bin"), engine::ERR_INVALID_PARAMETER) << u;
        EXPECT_FALSE(req.busy());
    }
    // A line break would turn one entry into two headers, or end the line early. An empty entry is
    // refused as well.
    const std::vector<std::vector<std::string>> bad_headers = {
        {"X-A: 1\r\nX-B: 2"},
        {"X-A: 1\n"},
        {""},
    };
    for (const auto& h : bad_headers)
        EXPECT_EQ(req.request(url("/"), h, HttpRequest::POST, "{}"), engine::ERR_INVALID_PARAMETER);
    // The address and the headers are fine here; what is refused is a body on a GET.
    EXPECT_EQ(req.request(url("/"), {}, HttpRequest::GET, "body"), engine::ERR_INVALID_PARAMETER);
    engine::set_console_sink({});

    // Each refusal says why, and no line carries a raw control character from the address.
    EXPECT_EQ(lines.size(), 2 * urls.size() + bad_headers.size() + 1);
    for (const auto& line : lines) {
        EXPECT_NE(line.find("HttpRequest: "), std::string::npos) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    // The refusals were told by return value alone, so draining must deliver nothing.
    queue.drain();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(std::filesystem::exists(tmp + "/x.bin"));
}

TEST_F(HttpTest, RedirectsStayOnTheWebAndAreLimited)
{
    srv.server().Get("/final", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Final", "yes");
        res.set_content("arrived", "text/plain");
    });
    srv.server().Get("/hop", [](const httplib::Request&, httplib::Response& res) {
        // Marks the answer in the middle, so the check below can tell whether its headers leaked
        // into the final result.
        res.set_header("X-Hop", "yes");
        res.set_redirect("/final");
        res.set_content("this page has moved", "text/plain");  // must not end up in the body
    });
    // "/chain/n" counts down to 0 and then goes to "/final", which makes n + 1 redirects. With 4
    // that is five, still allowed; with 5 it is six, one too many.
    srv.server().Get(R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int n = std::stoi(req.matches[1]);
        res.set_redirect(n == 0 ? "/final" : "/chain/" + std::to_string(n - 1));
    });
    // The first address is an ordinary web address, so the request starts. The scheme has to be
    // checked again when the redirect comes, and the result is then REQUEST_FAILED.
    srv.server().Get("/to-file",
                     [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    srv.server().Get("/to-ftp",
                     [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
    srv.start();

    struct Case {
        const char* path;
        int result;
        const char* body;
    };
    const std::vector<Case> cases = {
        {"/hop", engine::COMPLETED, "arrived"},           {"/chain/4", engine::COMPLETED, "arrived"},  // five redirects
        {"/chain/5", engine::REDIRECT_LIMIT_REACHED, ""}, {"/to-file", engine::REQUEST_FAILED, ""},
        {"/to-ftp", engine::REQUEST_FAILED, ""},
    };
    for (const auto& c : cases) {
        HttpRequest req(queue, settings());
        ASSERT_EQ(req.request(url(c.path), {}), engine::OK);
        const HttpResult r = complete(req);
        EXPECT_EQ(r.result, c.result) << c.path;
        // A redirect that is refused or goes past the limit leaves the body empty, with nothing
        // from the answers on the way.
        EXPECT_EQ(r.body, c.body) << c.path;
        if (c.result == engine::COMPLETED) {
            // Headers are those of the final answer only.
            EXPECT_TRUE(has_header(r, "X-Final: yes")) << c.path;
            EXPECT_FALSE(has_header(r, "X-Hop: yes")) << c.path;
        }
    }
}

TEST_F(HttpTest, RedirectsNeverLeaveHttpsForPlainHttp)
{
    test_support::TestHttpServer plain;
    // Counts requests that reach "/final" over plain http. A correct result code is not enough:
    // the plain server must not have been contacted there at all.
    std::atomic<int> plain_hits{0};
    plain.server().Get("/final", [&](const httplib::Request&, httplib::Response& res) {
        ++plain_hits;
        res.set_content("plain", "text/plain");
    });
    // The target is worked out when the request arrives, by which time both servers are running.
    plain.server().Get("/up", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/down")); });
    srv.server().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.base_url() + "/final");
    });
    srv.server().Get("/DOWN-CAPS", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("HTTP://127.0.0.1:" + plain.base_url().substr(17) + "/final");
    });
    srv.server().Get("/stay", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/secure"); });
    srv.server().Get("/secure",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    plain.start();
    srv.start();

    struct Case {
        const char* what;
        std::string url;
        bool https_only;
        int result;
        const char* body;
    };
    // The third row starts on plain http, moves up to https and is then sent back down. What
    // counts is the step from https to http, not the scheme of the first address.
    const Case cases[] = {
        {"https to http", url("/down"), false, engine::REQUEST_FAILED, ""},
        {"https to HTTP in capitals", url("/DOWN-CAPS"), false, engine::REQUEST_FAILED, ""},
        {"http to https and back to http", plain.base_url() + "/up", false, engine::REQUEST_FAILED, ""},
        {"plain http where it is allowed", plain.base_url() + "/final", false, engine::COMPLETED, "plain"},
        {"https to https", url("/stay"), true, engine::COMPLETED, "secure"},
        {"https to http, https only", url("/down"), true, engine::REQUEST_FAILED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back for each case, so the count belongs to this request only.
        plain_hits = 0;
        HttpSettings s = settings();
        s.https_only = c.https_only;
        HttpRequest req(queue, s);
        ASSERT_EQ(req.request(c.url, {}), engine::OK);
        const HttpResult r = complete(req);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.body, c.body);
        // Only the row that asks for "/final" directly may reach it, and exactly once; in the
        // others the count must stay at zero.
        EXPECT_EQ(plain_hits.load(), c.result == engine::COMPLETED && std::string(c.body) == "plain" ? 1 : 0);
    }

    // A download that would be sent to plain http leaves no file at all.
    HttpRequest req(queue, settings());
    ASSERT_EQ(req.download_to_file(url("/down"), tmp + "/pack.zip"), engine::OK);
    EXPECT_EQ(complete(req).result, engine::REQUEST_FAILED);
    // There was no earlier file here, so a refused redirect must not leave an empty or partial
    // one.
    EXPECT_FALSE(std::filesystem::exists(tmp + "/pack.zip"));
    EXPECT_EQ(plain_hits.load(), 0);

    // With https only, a plain address is not even requested.
    HttpSettings s = settings();
    s.https_only = true;
    HttpRequest secure(queue, s);
    // Unlike a refused redirect, this is known before anything is sent, so it comes back as a
    // return value and no completion has to be awaited.
    EXPECT_EQ(secure.request(plain.base_url() + "/final", {}), engine::ERR_INVALID_PARAMETER);
    EXPECT_EQ(secure.download_to_file(plain.base_url() + "/final", tmp + "/pack.zip"), engine::ERR_INVALID_PARAMETER);
    EXPECT_TRUE(engine::is_https_url(url("/x")));
    // The scheme is compared without regard to letter case.
    EXPECT_TRUE(engine::is_https_url("HTTPS://127.0.0.1/x"));
    EXPECT_FALSE(engine::is_https_url(plain.base_url() + "/x"));
    // The scheme alone is not enough; an address without a host does not count.
    EXPECT_FALSE(engine::is_https_url("https://"));
    EXPECT_EQ(plain_hits.load(), 0);
}

}  // namespace

#else

#include <gtest/gtest.h>

// Takes the place of all the tests above when the library's flags are missing. The run then fails
// with a reason, where an empty file would let the HTTP tests vanish unnoticed.
TEST(HttpTest, NeedsTheHttpsTestServer)
{
    FAIL() << "the test program is built without cpp-httplib: link the tests with pkg-config's cpp-httplib";
}

#endif  // CPPHTTPLIB_OPENSSL_SUPPORT
