// The parts of HTTP/1.1 the service reads itself: a request's head, read from untrusted bytes with
// hard caps, and a Range header against the size of the file it asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service {

struct RequestHead {
    std::string method;
    std::string path;  // percent-decoded, without the query
    int minor_version = 1;
    std::size_t content_length = 0;
    bool keep_alive = true;
    bool expect_continue = false;
    std::optional<std::string> range;
    bool has_if_range = false;
};

struct HeadParse {
    enum Outcome { NEED_MORE, DONE, BAD };
    Outcome outcome = NEED_MORE;
    std::size_t head_bytes = 0;  // with DONE: where the body starts
    int status = 400;            // with BAD: the status to answer (the connection then closes)
    std::string reason;          // with BAD: a short text for the answer
};

// Reads the head at the start of `buffer`. A head that has not ended within `max_head_bytes`
// is refused (414 when even the request line has not ended, 431 otherwise).
HeadParse parse_request_head(std::string_view buffer, std::size_t max_head_bytes, RequestHead& out);

// What a Range header asks of a file of `size` bytes: the whole file (no header, a header that is
// not one byte range, several ranges, or If-Range), one range, or nothing it holds.
struct ByteRange {
    enum Kind { WHOLE, PART, UNSATISFIABLE };
    Kind kind = WHOLE;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
ByteRange resolve_range(const std::optional<std::string>& header, bool has_if_range, std::uint64_t size);

}  // namespace service
