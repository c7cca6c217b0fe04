/*
 * Reads INI text into ordered sections of typed values, looks them up, converts them and writes
 * them back as text. Loading opens a file and bounds its size, then parse cuts the text into
 * lines, classifies each value and stores it through section_for and put. A section keeps its
 * entries in a vector for order and a map from lower-cased key to position for lookup, so the two
 * must change together; the sections themselves are held the same way. Writing goes through
 * ini_value_text, whose quotes and number forms let the reader tell the types apart.
 * ini_text_with_key instead edits existing text and checks the edit by parsing it.
 */
#include "engine/Ini.hpp"

#include "engine/AtomicFile.hpp"
#include "engine/Error.hpp"
#include "engine/TextCase.hpp"
#include "engine/ui/Utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Trims a whole line. Byte-order marks are dropped at the start of any line, not only the first,
// since files glued together keep the marks of their parts.
std::string_view trim_line(std::string_view s)
{
    // A mark may hide blanks and another mark behind it, so trimming repeats until the text no
    // longer starts with one.
    for (;;) {
        s = trim(s);
        if (s.substr(0, 3) != "\xEF\xBB\xBF") return s;
        s.remove_prefix(3);
    }
}

// Lower-cases ASCII letters only, so the result does not depend on the locale and UTF-8 sequences
// pass unchanged. Both index maps are keyed by this form, so a name has to be folded before it is
// looked up or inserted.
std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A readable line is UTF-8 text without control characters other than tabs.
bool is_text_line(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
            ++i;
            continue;
        }
        std::size_t n = utf8_sequence_length(s, i);
        // No valid sequence starts here, and one such byte is enough to refuse the whole line.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A run of digits that is "0" or does not start with 0. Texts like "007" stay texts, so codes
// written with leading zeros keep their spelling.
bool plain_digits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return s.size() == 1 || s[0] != '0';
}

std::optional<std::int64_t> parse_int_text(std::string_view s)
{
    std::string_view body = s;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
    // This also refuses an empty text and a lone sign, so s[0] below exists.
    if (!plain_digits(body)) return std::nullopt;
    std::int64_t v = 0;
    // from_chars takes a '-' but not a '+'.
    std::string_view digits = (s[0] == '+') ? s.substr(1) : s;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A number beyond 64 bits fails here. With neither point nor exponent it is no real either, so
    // 9223372036854775808 ends up as a text with all its digits kept.
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// Reals as files write them: [sign] digits [. digits] [e [sign] digits], with a decimal point or
// an exponent, e.g. 0.7, -2., .5, 1e-3. Values beyond the range of a double stay texts.
std::optional<double> parse_real_text(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t int_start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    std::string_view int_part = s.substr(int_start, i - int_start);
    bool point = false;
    std::size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
    }
    // At least one digit must stand beside the point: "-2." and ".5" pass, "." and "-." do not.
    if (int_part.empty() && frac_digits == 0) return std::nullopt;
    // The leading-zero rule holds for reals too: 0.7 is a number, 00.7 stays a text.
    if (!int_part.empty() && !plain_digits(int_part)) return std::nullopt;
    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_start = i;
        while (i < s.size() && is_digit(s[i])) ++i;
        // An exponent needs a digit, so "1e" and "1e+" stay texts.
        if (i == exp_start) return std::nullopt;
    }
    // Leftover characters, as in 1.2.3, make it a text. Digits alone are refused as well, so an
    // integer too large for parse_int_text is not turned into a rounded real.
    if (i != s.size() || (!point && !exponent)) return std::nullopt;
    std::string_view body = (s[0] == '+') ? s.substr(1) : s;
    double v = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Tries the stricter forms first and falls back to text, so a value without quotes is never
// damaged. true becomes a bool, 12 an integer, 12.0 a real and 1.2.3 a text.
IniValue classify_bare(std::string_view s)
{
    if (equals_nocase(s, "true")) return true;
    if (equals_nocase(s, "false")) return false;
    if (auto i = parse_int_text(s)) return *i;
    if (auto r = parse_real_text(s)) return *r;
    return std::string(s);
}

// Reads a quoted value that starts at v[0]. Returns the decoded text and the position just past
// the closing quote, or none when the quote is never closed.
std::optional<std::pair<std::string, std::size_t>> read_quoted(std::string_view v)
{
    // The opening quote decides which character closes the text, so the other kind may stand
    // inside without a backslash.
    char quote = v[0];
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 1; i < v.size(); ++i) {
        char c = v[i];
        if (c == quote) return std::make_pair(std::move(out), i + 1);
        // A backslash as the last character has nothing to escape and is copied like any other.
        if (c != '\\' || i + 1 >= v.size()) {
            out += c;
            continue;
        }
        char e = v[i + 1];
        switch (e) {
        // In these cases i moves onto the second character of the escape and the loop then steps
        // past it, so an escaped quote is not taken for the closing one.
        case '\\':
            out += '\\';
            ++i;
            break;
        case '"':
            out += '"';
            ++i;
            break;
        case '\'':
            out += '\'';
            ++i;
            break;
        case 'n':
            out += '\n';
            ++i;
            break;
        case 'r':
            out += '\r';
            ++i;
            break;
        case 't':
            out += '\t';
            ++i;
            break;
        case 'x':
            // Both hex digits must be there: \x41 gives the single byte 0x41, the letter A, and i
            // moves on to the last digit.
            if (i + 3 < v.size() && hex_digit(v[i + 2]) >= 0 && hex_digit(v[i + 3]) >= 0) {
                out += static_cast<char>(hex_digit(v[i + 2]) * 16 + hex_digit(v[i + 3]));
                i += 3;
            } else {
                out += c;  // not an escape: keep the backslash as written
            }
            break;
        default:
            // Unknown escapes stay as written, so paths like "C:\Songs" survive.
            out += c;
            // i is not moved, so the character after the backslash is read on its own in the next
            // round.
            break;
        }
    }
    return std::nullopt;
}

// The value part of an assignment (already trimmed on the left). None when the line is damaged.
std::optional<IniValue> parse_value(std::string_view v)
{
    v = trim(v);
    // A line such as "key=" assigns an empty text; it is not damaged.
    if (v.empty()) return std::string();
    if (v[0] == '"' || v[0] == '\'') {
        auto quoted = read_quoted(v);
        if (!quoted) return std::nullopt;
        std::string_view rest = trim(v.substr(quoted->second));
        // Only a comment may follow the closing quote. The text is returned without going through
        // classify_bare, so a quoted "12" stays a text.
        if (rest.empty() || rest[0] == ';' || rest[0] == '#') return std::move(quoted->first);
        // Text after the closing quote: the player meant the whole thing as one text.
    }
    // A comment mark counts only after a blank: "12 ; lives" gives 12, while "a;b" stays whole.
    // The scan starts at 1, so a value may itself begin with a mark, as "#fff" does.
    for (std::size_t i = 1; i < v.size(); ++i) {
        if ((v[i] == ';' || v[i] == '#') && is_blank(v[i - 1])) {
            v = trim(v.substr(0, i));
            break;
        }
    }
    return classify_bare(v);
}

// Writes s in double quotes so that read_quoted gives the same bytes back. Valid UTF-8 is copied
// as it is, while control characters and stray bytes become escapes, because is_text_line would
// refuse a line that held them raw.
void append_escaped(std::string& out, std::string_view s)
{
    static const char* hex = "0123456789ABCDEF";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8_sequence_length(s, i);
            if (n > 0) {
                out.append(s.substr(i, n));
                i += n;
                continue;
            }
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                // Two digits are written even for small values, as the reader needs both: byte
                // 0x07 becomes \x07 and a lone 0xE9 becomes \xE9.
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

void append_real(std::string& out, double v)
{
    if (!std::isfinite(v)) {
        // No number form reads back as these; a text keeps them readable through as_real.
        append_escaped(out, std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"));
        return;
    }
    char buf[64];
    // Without a precision, to_chars writes the shortest form that reads back as the same double,
    // so 0.1 is written as 0.1 and not as a long tail of digits.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, ec == std::errc() ? end : buf);
    // A real that prints as digits alone would be read back as an integer, so 5 becomes 5.0. An
    // exponent form gets its ".0" before the e: 1e+30 becomes 1.0e+30.
    if (text.find('.') == std::string::npos) {
        std::size_t e = text.find('e');
        if (e == std::string::npos) text += ".0";
        else text.insert(e, ".0");
    }
    out += text;
}

bool valid_name_text(std::string_view s) { return is_text_line(s) && s == trim(s); }

// Refuses keys whose line parse would read as something else: a leading [ starts a header, a
// leading ; or # a comment, and an = would end the key early. The last comparison refuses a
// leading byte-order mark, which trim_line would drop on reading.
bool valid_key(std::string_view key)
{
    if (key.empty() || !valid_name_text(key)) return false;
    if (key.find('=') != std::string_view::npos) return false;
    return key[0] != '[' && key[0] != ';' && key[0] != '#' && key == trim_line(key);
}

bool valid_section(std::string_view name)
{
    // The empty name stands for the keys before any header and is never put in brackets.
    if (name.empty()) return true;
    return valid_name_text(name) && name.find(']') == std::string_view::npos;
}

// The name of a section header line (trimmed, text): "[name]" with nothing after it but a comment.
std::optional<std::string_view> header_name(std::string_view line)
{
    if (line.empty() || line[0] != '[') return std::nullopt;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The first ] closes the name, so "[a]b]" is refused for the text left after it. Trimming
    // makes "[ a ]" the same section as "[a]".
    std::string_view name = trim(line.substr(1, close - 1));
    std::string_view rest = trim(line.substr(close + 1));
    if (name.empty() || (!rest.empty() && rest[0] != ';' && rest[0] != '#')) return std::nullopt;
    return name;
}

// One line of a file: its bytes and, after them, its line break ("\n", "\r\n", "\r" or none at the end).
struct TextLine {
    std::string_view raw;
    std::string_view brk;
};

// Splits `text` into lines the way the reader does; `pos` moves past the line returned.
TextLine next_line(std::string_view text, std::size_t& pos)
{
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::size_t next = end;
    if (next < text.size()) {
        // "\r\n" counts as one break. Taken as two, it would add an empty line and shift the line
        // numbers given in messages.
        if (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ++next;
        ++next;
    }
    TextLine line{text.substr(pos, end - pos), text.substr(end, next - end)};
    // While pos is below the size of the text, at least one byte is passed, so a loop over the
    // lines comes to an end.
    pos = next;
    return line;
}

int error_from_errno(int e, int fallback)
{
    if (e == ENOENT || e == ENOTDIR) return ERR_FILE_NOT_FOUND;
    return fallback;
}

}  // namespace

std::optional<std::string> as_string(const IniValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* b = std::get_if<bool>(&value)) return std::string(*b ? "true" : "false");
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    std::string out;
    append_real(out, std::get<double>(value));
    // append_real puts nan and the infinities in quotes for a file; a caller wanting plain text
    // gets them without.
    if (!out.empty() && out[0] == '"') out = out.substr(1, out.size() - 2);
    return out;
}

std::optional<std::int64_t> as_int(const IniValue& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
    // The upper bound is exclusive because 2^63 exists as a double but is one more than the
    // largest int64, and the cast would be undefined for it.
    if (const auto* r = std::get_if<double>(&value)) {
        // Integral reals within range convert; 1.5 does not.
        if (std::isfinite(*r) && std::trunc(*r) == *r && *r >= -9223372036854775808.0 && *r < 9223372036854775808.0)
            return static_cast<std::int64_t>(*r);
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view t = trim(*s);
        if (t.empty()) return std::nullopt;
        std::string_view body = t;
        if (body[0] == '+' || body[0] == '-') body.remove_prefix(1);
        if (body.empty()) return std::nullopt;
        // Leading zeros are accepted here, unlike in parse_int_text: a stored text "007" converts
        // to 7 for a reader that asks for a number.
        for (char c : body)
            if (!is_digit(c)) return std::nullopt;
        std::int64_t v = 0;
        std::string_view digits = t[0] == '+' ? t.substr(1) : t;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
        return v;
    }
    // Only a bool gets this far, so true is not taken for 1.
    return std::nullopt;
}

std::optional<double> as_real(const IniValue& value)
{
    if (const auto* r = std::get_if<double>(&value)) return *r;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view t = trim(*s);
        if (!t.empty() && t[0] == '+') t.remove_prefix(1);
        if (t.empty()) return std::nullopt;
        double v = 0;
        // from_chars also accepts "inf" and "nan", so the texts that append_real writes for such
        // values turn back into reals here.
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

std::optional<bool> as_bool(const IniValue& value)
{
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        // A stray 2 gives none, which leads to the caller's fallback and not to true.
        if (*i == 0 || *i == 1) return *i == 1;
        return std::nullopt;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view t = trim(*s);
        if (equals_nocase(t, "true") || t == "1") return true;
        if (equals_nocase(t, "false") || t == "0") return false;
    }
    // Reals end here, even 1.0, and so do texts such as "yes".
    return std::nullopt;
}

std::string ini_value_text(const IniValue& value)
{
    std::string out;
    // Strings are quoted even when they look plain, so the text 12 is written as "12" and does not
    // come back as an integer.
    if (const auto* s = std::get_if<std::string>(&value)) append_escaped(out, *s);
    else if (const auto* i = std::get_if<std::int64_t>(&value)) out = std::to_string(*i);
    else if (const auto* b = std::get_if<bool>(&value)) out = *b ? "true" : "false";
    else append_real(out, std::get<double>(value));
    return out;
}

std::optional<std::string> ini_text_with_key(std::string_view text, std::string_view section, std::string_view key,
                                             const IniValue& value)
{
    // Section "" has no header that could be found or added, so it is refused although
    // valid_section accepts it.
    if (section.empty() || !valid_section(section) || !valid_key(key)) return std::nullopt;
    // The new line goes after the last header or key line of the section's last appearance, so it
    // is read after (and wins over) any earlier line of the same key, and the blank lines and
    // comments that lead into the next section stay where they are.
    std::size_t insert_at = std::string_view::npos;
    std::string_view insert_break, first_break;
    bool inside = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t begin = pos;
        const TextLine l = next_line(text, pos);
        if (first_break.empty()) first_break = l.brk;
        std::string_view line = trim_line(l.raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // The line is judged as parse judges it, so a damaged header, which parse skips, does not
        // end the section here either.
        const std::optional<std::string_view> name = is_text_line(line) ? header_name(line) : std::nullopt;
        if (name) inside = equals_nocase(*name, section);
        if (!inside) continue;
        // This is the position before the line's own break, which then ends the new line instead.
        // In "[a]\nx=1\n" it is 7, and adding y=2 gives "[a]\nx=1\ny=2\n".
        insert_at = begin + l.raw.size();
        insert_break = l.brk;
    }
    // The line before the insertion has no break when it ends the text. The first break found
    // elsewhere then sets the style, and "\n" serves a text without any.
    const std::string eol(!insert_break.empty() ? insert_break : !first_break.empty() ? first_break : "\n");
    const std::string entry = std::string(key) + "=" + ini_value_text(value);

    std::string out;
    out.reserve(text.size() + entry.size() + section.size() + 8);
    if (insert_at != std::string_view::npos) {
        out.append(text.substr(0, insert_at)).append(eol).append(entry).append(text.substr(insert_at));
    } else {
        out.append(text);
        // A last line without a break would otherwise run into the new header.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
        out.append("[").append(section).append("]").append(eol).append(entry).append(eol);
    }

    // The reader must find exactly this value there; anything else is not written.
    IniFile check;
    check.parse(out);
    // The comparison covers the type as well as the value. An infinite real is refused here,
    // because it is written as a text and read back as one.
    if (check.get(section, key) != std::optional<IniValue>(value)) return std::nullopt;
    return out;
}

IniLoad IniFile::parse(std::string_view text)
{
    clear();
    IniLoad result;

    // Position of the section being filled; keys before the first header go to section "".
    std::size_t current = static_cast<std::size_t>(-1);
    std::size_t skipped = 0, first_skipped = 0, line_no = 0;
    auto skip = [&] {
        if (skipped++ == 0) first_skipped = line_no;
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string_view raw = next_line(text, pos).raw;
        ++line_no;

        std::string_view line = trim_line(raw);
        if (line.empty()) continue;
        if (line[0] == ';' || line[0] == '#') continue;  // whatever a comment holds, it is ignored
        // Tested before headers and keys are looked for, so bytes that are not text cannot become
        // names.
        if (!is_text_line(line)) {
            skip();
            continue;
        }
        if (line[0] == '[') {
            std::optional<std::string_view> name = header_name(line);
            if (!name) {
                skip();
                continue;
            }
            // section_for may grow m_sections and move its elements, so a position is kept and not
            // a reference. A repeated header leads back to the first section of that name, and its
            // keys are merged into it.
            section_for(*name);
            current = m_section_index.find(fold(*name))->second;
            continue;
        }
        // The first = splits the line, so the value may hold more of them: "a=b=c" gives the key a
        // and the value "b=c".
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            skip();
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) {
            skip();
            continue;
        }
        auto value = parse_value(line.substr(eq + 1));
        // A damaged line leaves any earlier value of the same key in place.
        if (!value) {
            skip();
            continue;
        }
        // Section "" is made only when a key needs it, so a file that starts with a header does
        // not list it.
        if (current == static_cast<std::size_t>(-1)) {
            section_for("");
            current = m_section_index.find(std::string())->second;
        }
        put(m_sections[current], key, std::move(*value));
    }

    if (skipped > 0) {
        result.complete = false;
        result.message = std::to_string(skipped) + (skipped == 1 ? " unreadable line" : " unreadable lines") +
            " skipped, the first at line " + std::to_string(first_skipped);
    }
    return result;
}

IniLoad IniFile::load(const std::string& path, std::size_t max_bytes, std::string* text)
{
    return load_at(AT_FDCWD, path.c_str(), path, max_bytes, text);
}

IniLoad IniFile::load_at(int folder_fd, const char* name, const std::string& path, std::size_t max_bytes,
                         std::string* text, struct stat* opened)
{
    // Cleared before the open, so a failed load does not leave the previous values behind.
    clear();
    IniLoad result;
    auto fail = [&](int code, const std::string& why) {
        result.error = code;
        result.complete = false;
        result.message = path + ": " + why;
        return result;
    };

    // One open and one fstat: the checks look at the file that was opened, not at its name again.
    // Non-blocking, so that a pipe in the file's place cannot hang the open.
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is copied first, because building the message may change it.
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR || e == ELOOP || e == ENAMETOOLONG)
            return fail(ERR_FILE_NOT_FOUND, "no such file");
        return fail(error_from_errno(e, ERR_FILE_CANT_OPEN), std::string("cannot open: ") + std::strerror(e));
    }
    // Closes the descriptor on each way out below, early returns included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        return fail(error_from_errno(e, ERR_FILE_CANT_OPEN), std::string("cannot open: ") + std::strerror(e));
    }
    // Filled before the type and size checks, so the caller gets it even when the file is then
    // refused.
    if (opened) *opened = st;
    if (S_ISDIR(st.st_mode)) return fail(ERR_FILE_CANT_OPEN, "is a folder, not a file");
    // Pipes and devices could block or never end.
    if (!S_ISREG(st.st_mode)) return fail(ERR_FILE_CANT_OPEN, "not a regular file");
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > max_bytes)
        return fail(ERR_FILE_CANT_READ,
                    "file of " + std::to_string(size) + " bytes is over the limit of " + std::to_string(max_bytes) +
                        " bytes; not read");

    // The file may grow after the size was taken, so the read itself is bounded.
    std::string data;
    // The extra byte lets a single read show that the file ends where fstat said: 10 bytes are
    // read into a buffer of 11 and leave one free. A file that has grown fills the buffer and goes
    // round again.
    data.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        // A full buffer means that more may follow. It doubles, but not beyond max_bytes + 1, and
        // filling that last byte proves that the limit is passed.
        if (have == data.size()) {
            if (data.size() > max_bytes)
                return fail(ERR_FILE_CANT_READ,
                            "file is over the limit of " + std::to_string(max_bytes) + " bytes; not read");
            data.resize(std::min<std::size_t>(data.size() * 2, max_bytes + 1));
        }
        const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR) continue;
            const int e = errno;
            return fail(ERR_FILE_CANT_READ, std::string("read failed: ") + std::strerror(e));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        // Asked for more than the size and given exactly the size: the end, without asking again.
        if (have == size && have < data.size()) break;
    }
    if (have > max_bytes)
        return fail(ERR_FILE_CANT_READ, "file is over the limit of " + std::to_string(max_bytes) + " bytes; not read");
    data.resize(have);

    result = parse(data);
    if (!result.message.empty()) result.message = path + ": " + result.message;
    // The sections hold their own copies of names and values, so data can be moved out after
    // parsing. On an earlier failure *text is left untouched.
    if (text) *text = std::move(data);
    return result;
}

// The pointer holds only until m_sections changes, since adding a section may move the others.
const IniFile::Section* IniFile::find_section(std::string_view name) const
{
    auto it = m_section_index.find(fold(name));
    return it == m_section_index.end() ? nullptr : &m_sections[it->second];
}

IniFile::Section& IniFile::section_for(std::string_view name)
{
    std::string folded = fold(name);
    auto it = m_section_index.find(folded);
    if (it != m_section_index.end()) return m_sections[it->second];
    // The position is taken before push_back, while size() is still the index of the coming
    // element. The returned reference lasts until another section is added.
    m_section_index.emplace(std::move(folded), m_sections.size());
    m_sections.push_back(Section{std::string(name), {}, {}});
    return m_sections.back();
}

void IniFile::put(Section& section, std::string_view key, IniValue value)
{
    std::string folded = fold(key);
    auto it = section.index.find(folded);
    if (it != section.index.end()) {
        // Overwriting makes the last readable line win when a file repeats a key.
        section.entries[it->second].value = std::move(value);
        return;
    }
    section.index.emplace(std::move(folded), section.entries.size());
    section.entries.push_back(Entry{std::string(key), std::move(value)});
}

std::optional<IniValue> IniFile::get(std::string_view section, std::string_view key) const
{
    const Section* s = find_section(section);
    if (!s) return std::nullopt;
    auto it = s->index.find(fold(key));
    if (it == s->index.end()) return std::nullopt;
    return s->entries[it->second].value;
}

bool IniFile::has_section_key(std::string_view section, std::string_view key) const
{
    const Section* s = find_section(section);
    return s && s->index.count(fold(key)) > 0;
}

bool IniFile::has_section(std::string_view section) const { return find_section(section) != nullptr; }

bool IniFile::set(std::string_view section, std::string_view key, IniValue value)
{
    // Both names are checked before section_for runs, since it would otherwise leave an empty
    // section behind for a refused key.
    if (!valid_section(section) || !valid_key(key)) return false;
    put(section_for(section), key, std::move(value));
    return true;
}

bool IniFile::erase(std::string_view section, std::string_view key)
{
    auto sit = m_section_index.find(fold(section));
    if (sit == m_section_index.end()) return false;
    Section& s = m_sections[sit->second];
    auto it = s.index.find(fold(key));
    if (it == s.index.end()) return false;
    std::size_t at = it->second;
    s.entries.erase(s.entries.begin() + static_cast<std::ptrdiff_t>(at));
    s.index.erase(it);
    // Entries behind the erased one have moved down, and their positions must follow: erasing b
    // from a, b, c turns c from 2 into 1. The section stays even when its last key goes.
    for (auto& [k, i] : s.index)
        if (i > at) --i;
    return true;
}

// The index holds positions in m_sections, so emptying only one of the two would leave lookups
// pointing past the end or sections that cannot be found.
void IniFile::clear()
{
    m_sections.clear();
    m_section_index.clear();
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    out.reserve(m_sections.size());
    for (const auto& s : m_sections) out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    // An unknown section gives an empty list, the same as a section without keys.
    if (const Section* s = find_section(section))
        for (const auto& e : s->entries) out.push_back(e.key);
    return out;
}

std::string IniFile::get_string(std::string_view section, std::string_view key, std::string fallback) const
{
    auto v = get(section, key);
    auto s = v ? as_string(*v) : std::nullopt;
    return s ? *s : std::move(fallback);
}

std::int64_t IniFile::get_int(std::string_view section, std::string_view key, std::int64_t fallback) const
{
    auto v = get(section, key);
    // An absent key and a value that does not convert both end as an empty optional, so they share
    // the fallback.
    auto i = v ? as_int(*v) : std::nullopt;
    return i ? *i : fallback;
}

double IniFile::get_real(std::string_view section, std::string_view key, double fallback) const
{
    auto v = get(section, key);
    auto r = v ? as_real(*v) : std::nullopt;
    return r ? *r : fallback;
}

bool IniFile::get_bool(std::string_view section, std::string_view key, bool fallback) const
{
    auto v = get(section, key);
    auto b = v ? as_bool(*v) : std::nullopt;
    return b ? *b : fallback;
}

std::string IniFile::to_string() const
{
    std::string out;
    auto write_entries = [&](const Section& s) {
        for (const auto& e : s.entries) {
            out += e.key;
            out += '=';
            out += ini_value_text(e.value);
            out += '\n';
        }
    };
    // Keys without a section must come before the first header or they would join it on reading.
    if (const Section* top = find_section(""); top && !top->entries.empty()) write_entries(*top);
    for (const auto& s : m_sections) {
        // Its keys were written above. Other sections get their header even without keys, so they
        // survive saving and loading.
        if (s.name.empty()) continue;
        // A blank line parts the sections, but the output does not begin with one.
        if (!out.empty()) out += '\n';
        out += '[';
        out += s.name;
        out += "]\n";
        write_entries(s);
    }
    return out;
}

int IniFile::save(const std::string& path) const
{
    // The temporary from to_string lives until the call returns, so the view stays valid
    // throughout the write.
    return replace_file_durably(path, std::string_view(to_string()), {.keep_links = true});
}

}  // namespace engine
