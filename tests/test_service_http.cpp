// The service's own reading of HTTP from untrusted bytes: request heads under hard caps and
// byte ranges of the data pack, and the Prometheus text of its counters.
#ifdef ENCORE_SERVICE_LIB

#include "HttpMessage.hpp"
#include "Metrics.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using service::ByteRange;
using service::HeadParse;
using service::RequestHead;

TEST(ServiceHttpTest, RequestHeadsAreReadOrRefusedWithTheRightStatus)
{
    // One row holds the bytes received so far and the verdict expected for them. The status is
    // compared for BAD alone, so the zeros in the other rows are fillers.
    struct Case {
        std::string text;
        HeadParse::Outcome outcome;
        int status;  // for BAD
    };
    // The two rows with 9000 letters have no end of head, yet they must be refused at once: past
    // the 8192 byte cap, more input cannot help. An overrun inside the request line gives 414, one
    // in the header lines gives 431, and the 100 letter header still waits for more. The 23 digit
    // Content-Length does not fit in 64 bits and must be refused, not wrapped. Two different
    // lengths are refused because the end of the body would be ambiguous.
    const Case cases[] = {
        {"POST /gachapon.php HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", HeadParse::DONE, 0},
        {"POST /gachapon.php HTTP/1.1\r\nContent-Length: 2\r\n", HeadParse::NEED_MORE, 0},
        {"POST /gachapon.php HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", HeadParse::BAD, 400},
        {"POST /gachapon.php HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadParse::BAD, 400},
        {"POST /gachapon.php HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", HeadParse::BAD, 400},
        {"POST /gachapon.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadParse::BAD, 411},
        {"GET /data.zip HTTP/2.0\r\n\r\n", HeadParse::BAD, 505},
        {"GET data.zip HTTP/1.1\r\n\r\n", HeadParse::BAD, 400},
        {"GET /a b HTTP/1.1\r\n\r\n", HeadParse::BAD, 400},
        {"GET /%zz HTTP/1.1\r\n\r\n", HeadParse::BAD, 400},
        {"GET /%4 HTTP/1.1\r\n\r\n", HeadParse::BAD, 400},
        {"GET / HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", HeadParse::BAD, 400},
        {"GET / HTTP/1.1\r\nno colon\r\n\r\n", HeadParse::BAD, 400},
        {"POST / HTTP/1.1\r\nExpect: something\r\n\r\n", HeadParse::BAD, 417},
        {"GET /" + std::string(9000, 'a'), HeadParse::BAD, 414},
        {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), HeadParse::BAD, 431},
        {"GET / HTTP/1.1\r\nX: " + std::string(100, 'a'), HeadParse::NEED_MORE, 0},
    };
    for (const auto& c : cases) {
        // A fresh head for each row keeps fields of one case from showing up in the next; reuse is
        // tested separately below.
        RequestHead head;
        const HeadParse p = service::parse_request_head(c.text, 8192, head);
        EXPECT_EQ(p.outcome, c.outcome) << c.text.substr(0, 60);
        if (c.outcome == HeadParse::BAD) {
            EXPECT_EQ(p.status, c.status) << c.text.substr(0, 60);
        }
    }
}

TEST(ServiceHttpTest, HeadFieldsDecideLengthKeepAliveAndPath)
{
    RequestHead head;
    // One request gathers many rules: a blank line before the request line is skipped, the query
    // is cut from the path, %01 is decoded, header names match in any letter case, and the spaces
    // around 12 are dropped.
    const std::string text = "\r\nPOST /no%01where?x=1 HTTP/1.0\r\ncontent-length:  12 \r\nConnection: Keep-Alive\r\n"
                             "Expect: 100-continue\r\nRange: bytes=0-1\r\nRange: bytes=5-6\r\n\r\nbody";
    const HeadParse p = service::parse_request_head(text, 8192, head);
    ASSERT_EQ(p.outcome, HeadParse::DONE);
    // head_bytes counts from the start of the input, including the skipped blank line, up to the
    // end of the empty line that closes the head. The caller finds the body at exactly that
    // offset.
    EXPECT_EQ(text.substr(p.head_bytes), "body");
    EXPECT_EQ(head.method, "POST");
    // The escape \x01 ends before the w because w is not a hexadecimal digit.
    EXPECT_EQ(head.path, std::string("/no\x01where"));
    EXPECT_EQ(head.minor_version, 0);
    EXPECT_EQ(head.content_length, 12u);
    // HTTP/1.0 closes the connection by default, so this true can come only from the Connection
    // header.
    EXPECT_TRUE(head.keep_alive);
    EXPECT_FALSE(head.expect_continue) << "HTTP/1.0 clients do not wait for 100 Continue";
    ASSERT_TRUE(head.range.has_value());
    // Two Range headers are two ranges, which the pack then serves whole.
    EXPECT_EQ(service::resolve_range(head.range, false, 100).kind, ByteRange::WHOLE);

    // The same head object read again: nothing of the first request stays.
    const HeadParse q = service::parse_request_head("GET /data.zip HTTP/1.1\r\nConnection: close\r\n\r\n", 8192, head);
    ASSERT_EQ(q.outcome, HeadParse::DONE);
    // The first request left 12 here. If the parser did not reset it, a later request on the same
    // connection would wait for a body that its client never sends. The same goes for the range
    // checked below.
    EXPECT_EQ(head.content_length, 0u);
    EXPECT_FALSE(head.keep_alive);
    EXPECT_FALSE(head.range.has_value());
}

TEST(ServiceHttpTest, RangesAreCutToTheFileOrRefused)
{
    struct Case {
        const char* header;  // nullptr: none
        // When set, a range that would be honoured otherwise is ignored: bytes=0-1 then gives the
        // whole file, as the last row shows.
        bool if_range;
        std::uint64_t size;
        ByteRange::Kind kind;
        std::uint64_t first, length;
    };
    // Byte positions are inclusive and the end is cut to the file: 998-5000 of 1000 bytes becomes
    // 998 to 999, length 2. A leading minus counts from the end, so -10 starts at 990, and -5000
    // starts at 0. A start at or past the size, or a suffix of 0 bytes, cannot be satisfied. A
    // malformed, reversed or multiple range falls back to the whole file and is not an error.
    const Case cases[] = {
        {nullptr, false, 1000, ByteRange::WHOLE, 0, 1000},
        {"bytes=0-1", false, 1000, ByteRange::PART, 0, 2},
        {"bytes=998-5000", false, 1000, ByteRange::PART, 998, 2},
        {"bytes=10-", false, 1000, ByteRange::PART, 10, 990},
        {"bytes=-10", false, 1000, ByteRange::PART, 990, 10},
        {"bytes=-5000", false, 1000, ByteRange::PART, 0, 1000},
        {"bytes=999-999", false, 1000, ByteRange::PART, 999, 1},
        {"bytes=1000-", false, 1000, ByteRange::UNSATISFIABLE, 0, 0},
        {"bytes=99999999-100000000", false, 1000, ByteRange::UNSATISFIABLE, 0, 0},
        {"bytes=-0", false, 1000, ByteRange::UNSATISFIABLE, 0, 0},
        {"bytes=0-0", false, 0, ByteRange::UNSATISFIABLE, 0, 0},
        {"bytes=0-1,5-6", false, 1000, ByteRange::WHOLE, 0, 1000},
        {"bytes=5-2", false, 1000, ByteRange::WHOLE, 0, 1000},
        {"items=0-1", false, 1000, ByteRange::WHOLE, 0, 1000},
        {"bytes=a-b", false, 1000, ByteRange::WHOLE, 0, 1000},
        {"bytes=0-1", true, 1000, ByteRange::WHOLE, 0, 1000},
    };
    for (const auto& c : cases) {
        // The null pointer has to be mapped to nullopt by hand, because a std::string must not be
        // built from it.
        const std::optional<std::string> header = c.header ? std::optional<std::string>(c.header) : std::nullopt;
        const ByteRange r = service::resolve_range(header, c.if_range, c.size);
        const std::string what = std::string(c.header ? c.header : "(none)") + " of " + std::to_string(c.size);
        EXPECT_EQ(r.kind, c.kind) << what;
        // An unsatisfiable range has no meaningful start or length, so those fields are left
        // unchecked.
        if (c.kind != ByteRange::UNSATISFIABLE) {
            EXPECT_EQ(r.first, c.first) << what;
            EXPECT_EQ(r.length, c.length) << what;
        }
    }
}

TEST(ServiceHttpTest, MetricsAddUpAcrossShardsInPrometheusText)
{
    service::Metrics m(3);
    // Buckets are cumulative: a request counts in each bucket whose limit is not below its
    // duration. The three card requests take 0.0004, 0.003 and 0.2 seconds, which gives 1 up to
    // 0.0005, 2 up to 0.005 and 3 up to 2.5. The request of 9 seconds lies above 2.5 and shows up
    // in +Inf.
    m.count_request(0, service::Route::GACHAPON, 200, 0.0004);
    m.count_request(1, service::Route::GACHAPON, 200, 0.003);
    m.count_request(2, service::Route::GACHAPON, 400, 0.2);
    m.count_request(5, service::Route::OTHER, 404, 9.0);  // any shard number is taken
    // The same kind and stars are counted on two shards and must come out as a single line with
    // the value 2.
    m.count_draw(0, "simple", 4);
    m.count_draw(2, "simple", 4);
    m.count_draw(1, "special", 2);
    m.connection_opened();
    m.connection_opened();
    m.connection_closed();
    m.count_refused(service::Refusal::PER_CLIENT);

    const std::string text = m.render();
    // The newline at the end of the expected lines is part of the check: without it a value of 2
    // would also match 20. Refusal reasons that did not occur are printed with 0, as the "total"
    // line shows.
    for (const char* line : {
             "encore_http_requests_total{path=\"/gachapon.php\",status=\"200\"} 2\n",
             "encore_http_requests_total{path=\"/gachapon.php\",status=\"400\"} 1\n",
             "encore_http_requests_total{path=\"other\",status=\"404\"} 1\n",
             "encore_http_request_duration_seconds_bucket{path=\"/gachapon.php\",le=\"0.0005\"} 1\n",
             "encore_http_request_duration_seconds_bucket{path=\"/gachapon.php\",le=\"0.005\"} 2\n",
             "encore_http_request_duration_seconds_bucket{path=\"/gachapon.php\",le=\"2.5\"} 3\n",
             "encore_http_request_duration_seconds_bucket{path=\"other\",le=\"2.5\"} 0\n",
             "encore_http_request_duration_seconds_bucket{path=\"other\",le=\"+Inf\"} 1\n",
             "encore_http_request_duration_seconds_count{path=\"/gachapon.php\"} 3\n",
             "encore_open_connections 1\n",
             "encore_refused_connections_total{reason=\"per_client\"} 1\n",
             "encore_refused_connections_total{reason=\"total\"} 0\n",
             "encore_draws_total{kind=\"simple\",stars=\"4\"} 2\n",
             "encore_draws_total{kind=\"special\",stars=\"2\"} 1\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;

    // Every line is a comment or "name{labels} value", as scrapers read them.
    const std::regex sample(R"(^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+$)");
    std::size_t start = 0;
    while (start < text.size()) {
        // The scan needs a newline after the last line too, since it moves to end + 1 and stops
        // when that reaches the size of the text.
        const auto end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Comment lines, which carry the help and type of a metric, follow another grammar and are
        // left out of the match.
        if (!line.starts_with("# ")) {
            EXPECT_TRUE(std::regex_match(line, sample)) << line;
        }
        start = end + 1;
    }
}

#endif  // ENCORE_SERVICE_LIB
