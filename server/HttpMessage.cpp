/*
 * Turns raw request bytes into a RequestHead and a Range header into a span of a file. The head
 * parser first looks for the blank line that ends the head, then checks the request line, then
 * walks the headers one by one, leaving with a status and a reason at the first thing it does not
 * accept. Its result tells the caller to wait for more bytes, to answer an error, or where the
 * body begins. Range resolving is separate, because it needs the file's size.
 */
#include "HttpMessage.hpp"

#include <algorithm>
#include <charconv>

namespace service {

namespace {

constexpr std::size_t kMaxMethod = 16;
constexpr std::size_t kMaxHeaders = 100;

bool is_token_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b)
{
    // Only A to Z are folded, whatever the locale. Sizes are compared first, which keeps
    // std::equal from running past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// True when the comma-separated list holds `token` (case-insensitive).
bool has_token(std::string_view list, std::string_view token)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (iequals(trim(list.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool percent_decode(std::string_view in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must lie inside the text: in "%41" i + 2 is 2, below the size 3, and gives
        // 'A', while "%4" is refused.
        if (i + 2 >= in.size()) return false;
        const int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

HeadParse bad(int status, std::string reason)
{
    HeadParse p;
    p.outcome = HeadParse::BAD;
    p.status = status;
    p.reason = std::move(reason);
    return p;
}

bool parse_size(std::string_view s, std::uint64_t& out)
{
    // Nineteen digits always fit in 64 bits. from_chars takes no sign for an unsigned type and has
    // to consume the whole text, so "-1" and "12x" fail.
    if (s.empty() || s.size() > 19) return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// Starts over from the first byte on each call, so the caller passes the whole buffer again when
// more has come. `out` is untouched on NEED_MORE but may be partly written on BAD.
HeadParse parse_request_head(std::string_view buffer, std::size_t max_head_bytes, RequestHead& out)
{
    // Blank lines before a request are allowed and skipped.
    std::size_t start = 0;
    while (start + 1 < buffer.size() && buffer[start] == '\r' && buffer[start + 1] == '\n') start += 2;
    const auto end = buffer.find("\r\n\r\n", start);
    if (end == std::string_view::npos || end + 4 > max_head_bytes) {
        if (buffer.size() < max_head_bytes) return {};
        if (buffer.substr(0, max_head_bytes).find("\r\n") == std::string_view::npos)
            return bad(414, "request address too long");
        return bad(431, "request headers too large");
    }
    // Keeps the CRLF of the last line, so every line in head ends with one and each search for it
    // below succeeds.
    std::string_view head = buffer.substr(start, end + 2 - start);

    const auto line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    head.remove_prefix(line_end + 2);

    const auto sp1 = line.find(' ');
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return bad(400, "bad request line");
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (method.empty() || method.size() > kMaxMethod || !std::all_of(method.begin(), method.end(), is_token_char))
        return bad(400, "bad request method");
    if (version == "HTTP/1.1") out.minor_version = 1;
    else if (version == "HTTP/1.0") out.minor_version = 0;
    else if (version.starts_with("HTTP/")) return bad(505, "only HTTP/1.0 and HTTP/1.1 are served");
    else return bad(400, "bad request line");
    if (target.empty() || target[0] != '/' ||
        !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
        return bad(400, "bad request address");
    // The query is cut off before decoding, so an encoded %3F stays part of the path.
    if (!percent_decode(target.substr(0, target.find('?')), out.path)) return bad(400, "bad request address");
    out.method = std::string(method);

    // Reset here because the caller reuses one RequestHead for all requests of a connection.
    out.content_length = 0;
    out.keep_alive = out.minor_version == 1;
    out.expect_continue = false;
    out.range.reset();
    out.has_if_range = false;
    bool has_length = false;
    std::size_t count = 0;
    while (!head.empty()) {
        const auto eol = head.find("\r\n");
        const std::string_view field = head.substr(0, eol);
        head.remove_prefix(eol + 2);
        if (++count > kMaxHeaders) return bad(431, "too many request headers");
        // front() needs a non-empty field; an empty one cannot occur, as it would have ended the
        // head earlier.
        if (field.front() == ' ' || field.front() == '\t') return bad(400, "folded header lines are not accepted");
        const auto colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) return bad(400, "bad header line");
        const std::string_view name = field.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), is_token_char)) return bad(400, "bad header line");
        const std::string_view value = trim(field.substr(colon + 1));
        if (iequals(name, "Content-Length")) {
            std::uint64_t n = 0;
            // A repeated Content-Length passes only with the same value, since two different ones
            // would leave the end of the body in doubt.
            if (!parse_size(value, n) || (has_length && n != out.content_length)) return bad(400, "bad Content-Length");
            out.content_length = static_cast<std::size_t>(n);
            has_length = true;
        } else if (iequals(name, "Transfer-Encoding")) {
            return bad(411, "send the body with a Content-Length");
        } else if (iequals(name, "Connection")) {
            if (has_token(value, "close")) out.keep_alive = false;
            else if (has_token(value, "keep-alive")) out.keep_alive = true;
        } else if (iequals(name, "Expect")) {
            if (!iequals(value, "100-continue")) return bad(417, "only Expect: 100-continue is understood");
            out.expect_continue = out.minor_version == 1;
        } else if (iequals(name, "Range")) {
            if (out.range) out.range->append(",").append(value);  // two headers count as two ranges
            else out.range = std::string(value);
        } else if (iequals(name, "If-Range")) {
            out.has_if_range = true;
        }
    }
    HeadParse done;
    done.outcome = HeadParse::DONE;
    // Counted from the start of the buffer, so skipped blank lines are included.
    done.head_bytes = end + 4;
    return done;
}

ByteRange resolve_range(const std::optional<std::string>& header, bool has_if_range, std::uint64_t size)
{
    ByteRange whole;
    whole.length = size;
    // The pack has no validator to compare an If-Range with, so such a request gets it whole.
    if (!header || has_if_range) return whole;
    std::string_view spec = trim(*header);
    if (!spec.starts_with("bytes=")) return whole;
    spec = trim(spec.substr(6));
    if (spec.find(',') != std::string_view::npos) return whole;
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
    std::uint64_t first = 0, last = 0;
    ByteRange r;
    if (a.empty()) {
        // bytes=-N: the last N bytes.
        if (!parse_size(b, last)) return whole;
        if (last == 0 || size == 0) return ByteRange{ByteRange::UNSATISFIABLE, 0, 0};
        r.kind = ByteRange::PART;
        // Of 1000 bytes, bytes=-300 gives first 700 and length 300; bytes=-5000 is cut down to all
        // 1000.
        r.length = std::min(last, size);
        r.first = size - r.length;
        return r;
    }
    if (!parse_size(a, first)) return whole;
    if (b.empty()) last = size == 0 ? 0 : size - 1;
    else if (!parse_size(b, last) || last < first) return whole;
    // Must come before the subtraction below, which would wrap for an empty file.
    if (first >= size) return ByteRange{ByteRange::UNSATISFIABLE, 0, 0};
    last = std::min(last, size - 1);
    r.kind = ByteRange::PART;
    r.first = first;
    // Both ends are inclusive: bytes=900-1999 of 1000 bytes becomes 900 to 999, so the length is
    // 100.
    r.length = last - first + 1;
    return r;
}

}  // namespace service
