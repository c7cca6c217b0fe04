// The game web service over real HTTPS on 127.0.0.1, called with the game's own HTTP client
// verifying the service's certificate against a throw-away authority.
#if defined(ENCORE_SERVICE_LIB) && defined(CPPHTTPLIB_OPENSSL_SUPPORT)

#include "support/ServiceFixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <regex>

using namespace service_test;

TEST_F(ServiceHttpsTest, CardDrawAnswersWithACatalogueCardOrTheCurrentVersion)
{
    start();
    for (const std::string kind : {"simple", "special"}) {
        // In the nested braces a list of pairs that begin with a string becomes a JSON object,
        // while {1, 0, 0} becomes an array, which is the form the handler wants for a version.
        const HttpResult r = post_json("/gachapon.php", json{{"type_gacha", kind}, {"version_game", {1, 0, 0}}});
        ASSERT_EQ(r.result, engine::COMPLETED);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(has_header(r, "Content-Type: application/json"));
        const json answer = body_json(r);
        // value() throws on anything but an object, so this has to hold first. Its default then
        // turns a missing member into an ordinary mismatch with the body printed.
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

    // The clock that the service reads is moved to the exact end of the event while the service is
    // running. The second answer must change without a restart, and the end itself already counts
    // as over.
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
    // The 413 bodies are not valid JSON either, so they show that size is judged before content. A
    // known path with the wrong method gives 405, an unknown path 404. The names gachapon.phpx and
    // gachaponXphp make sure that a path matches as a whole and that its dot stands for a dot, not
    // for any character.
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
        // The messages of the JSON library contain the word "exception", so finding it here would
        // mean that internal error text was passed on to the client.
        EXPECT_EQ(r.body.find("exception"), std::string::npos) << r.body;
    }
}

TEST_F(ServiceHttpsTest, DataPackIsStreamedWithItsLengthAndMissingOneIs404)
{
    // Several read chunks, and a size that is not a multiple of one.
    std::string pack(3 * 1024 * 1024 + 123, '\0');
    // The term i * 31 alone repeats after 256 bytes, so a lost or doubled chunk would leave the
    // content looking right. Adding i / 977 shifts the pattern every 977 bytes, which makes chunks
    // at different places differ.
    for (std::size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<char>((i * 31 + i / 977) & 0xff);
    {
        std::ofstream out(config.pack_file, std::ios::binary);
        out.write(pack.data(), static_cast<std::streamsize>(pack.size()));
    }
    start();

    HttpRequest req(queue, settings(certs.ca_cert));
    const std::string target = dir + "/downloaded.zip";
    // OK here means that the download was started; its outcome is known after complete() returns.
    ASSERT_EQ(req.download_to_file(url("/data.zip"), target), engine::OK);
    const HttpResult r = complete(req);
    ASSERT_EQ(r.result, engine::COMPLETED);
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(has_header(r, "Content-Length: " + std::to_string(pack.size())));
    EXPECT_EQ(req.body_size(), static_cast<std::int64_t>(pack.size()));
    EXPECT_EQ(req.downloaded_bytes(), static_cast<std::int64_t>(pack.size()));
    // The strings are compared inside EXPECT_TRUE because EXPECT_EQ would print both packs, more
    // than 3 MB each, when they differ.
    EXPECT_TRUE(read_file(target) == pack) << "downloaded pack differs";

    // HEAD tells the length without sending the pack.
    const HttpResult head = send("/data.zip", HttpRequest::HEAD);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(has_header(head, "Content-Length: " + std::to_string(pack.size())));
    EXPECT_TRUE(head.body.empty());

    // The pack disappears while the service is running, so a 404 shows that the file is looked for
    // again at the request and is not held from the start.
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
    // The second authority gets a folder of its own, which keeps its files apart from those of the
    // fixture.
    const auto other = test_support::make_test_ca_and_cert(other_dir);

    for (const std::string& ca : {other.ca_cert, std::string()}) {  // another authority; the system's store
        HttpRequest req(queue, settings(ca));
        ASSERT_EQ(req.post_json(url("/check_event_date.php"), json{{"data", nullptr}}), engine::OK);
        const HttpResult r = complete(req);
        // The request starts normally and fails on completion. Status 0 shows that no HTTP answer
        // was taken from a server whose certificate could not be verified.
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
    // Three lines have arrived by now; the pause gives a surplus fourth one time to appear before
    // the count is required to be exactly three.
    std::this_thread::sleep_for(50ms);
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 3u);
    // The whole line has to match, and a path is a run of characters without blanks, so text from
    // a request cannot add fields to the line.
    const std::regex shape(
        R"(^time=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ client=127\.0\.0\.1 method=[A-Z]+ path=\S+ status=\d{3} ms=\d+\.\d\d bytes=\d+$)");
    for (const auto& line : lines) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        // The kinds sent in the bodies, one accepted and one refused, must not reach the log.
        EXPECT_EQ(line.find("special"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret_kind"), std::string::npos) << line;
    }
    // The requests were sent one after another, so the lines are expected in that order. In the
    // last one the control character is written as %01 again, not as a raw byte.
    EXPECT_NE(lines[0].find(" method=POST path=/gachapon.php status=200 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" method=POST path=/gachapon.php status=400 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" method=GET path=/no%01where status=404 "), std::string::npos) << lines[2];
}

TEST_F(ServiceHttpsTest, SecondServiceCannotTakeAPortInUse)
{
    start();
    service::ServiceConfig same = config;
    // The copied configuration gets the port that the running service really holds, which can
    // differ from the configured one when the system picks a free port.
    same.port = svc->port();
    service::Service second(same);
    std::string error;
    // Binding has to fail outright. If both sockets could share the port, connections might land
    // on either service. The message must name the port so that the operator can find the
    // conflict.
    EXPECT_FALSE(second.bind(error));
    EXPECT_NE(error.find(std::to_string(same.port)), std::string::npos) << error;
}

TEST_F(ServiceHttpsTest, SilentClientIsDisconnectedAfterTheReadTimeout)
{
    start();
    // A plain socket is used because the game's own client would begin the TLS handshake by
    // itself.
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
    // A closed connection makes the socket readable, so poll returns 1 on the disconnect. A result
    // of 0 means that the ten seconds passed with the connection still open.
    const int ready = poll(&p, 1, 10000);
    ASSERT_EQ(ready, 1) << "the service kept a silent connection open";
    char byte = 0;
    // Zero bytes means an orderly close and -1 a reset; both count as disconnected. A received
    // byte would mean that the service had answered a client that said nothing.
    EXPECT_LE(recv(fd, &byte, 1, 0), 0);
    close(fd);

    // And it still serves others.
    EXPECT_EQ(post_json("/check_event_date.php", json{{"data", nullptr}}).status, 200);
}

TEST_F(ServiceHttpsTest, ProgramPrintsItsFreePortServesAndStopsOnSigterm)
{
    const std::string err = dir + "/stderr.txt";
    // Port 0 lets the system choose a free port, so the test cannot clash with another program.
    // The pack does not exist, which must not keep the program from starting.
    Child child = spawn_service({"--config", ENCORE_SERVICE_CONFIG, "--bind", "127.0.0.1", "--port", "0", "--cert",
                                 certs.server_cert, "--key", certs.server_key, "--pack", dir + "/none.zip"},
                                err);
    ASSERT_GT(child.pid, 0);
    // The line is printed when the service is listening, so reading it serves both to learn the
    // port and to wait until requests can be sent.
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
    // Exit code 0 after SIGTERM shows an orderly stop: a process killed by the signal itself would
    // have no exit code of its own. The log is read after the exit, when nothing more can be
    // written to it.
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
    // Mistakes on the command line end with code 2, and files that cannot be used end with code 1.
    // The value 12ab must be refused as a whole and not read as 12. Port 0 in the certificate
    // cases rules out a busy port as the cause of the failure.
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
        // The program has to end by itself here, as no signal is sent. Waiting for the exit also
        // makes sure that its error text is complete before it is read.
        const int code = wait_exit(child.pid);
        close(child.out);
        const std::string text = read_file(err);
        EXPECT_EQ(code, c.exit_code) << c.args[0] << "\n" << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.args[0] << "\n" << text;
        // PEM files open with a BEGIN line, so its absence shows that no certificate or key text
        // was copied into the message.
        EXPECT_EQ(text.find("BEGIN"), std::string::npos) << "key material in the message: " << text;
    }
}

#endif  // ENCORE_SERVICE_LIB && CPPHTTPLIB_OPENSSL_SUPPORT
