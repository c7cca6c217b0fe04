#include "engine/JsonText.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

namespace engine {
namespace {

using Json = nlohmann::json;

// Appends to a string through a raw pointer: the string's own appends of one character are not
// inlined and would cost more than the rest of the writing. The string is used as a buffer while
// this lives and cut to what was written at the end.
class TextOut {
public:
    explicit TextOut(std::string& text) : m_text(text)
    {
        const std::size_t used = text.size();
        text.resize(text.capacity());
        m_at = text.data() + used;
        m_end = text.data() + text.size();
    }
    ~TextOut() { m_text.resize(std::size_t(m_at - m_text.data())); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void put(char c) { *room(1) = c; }
    void put(std::string_view text)
    {
        if (!text.empty()) std::memcpy(room(text.size()), text.data(), text.size());
    }
    template <typename Number>
    void put_number(Number n)
    {
        constexpr std::size_t kDigits = 24;
        char* at = room(kDigits);
        m_at = std::to_chars(at, at + kDigits, n).ptr;
    }

private:
    char* room(std::size_t n)
    {
        if (std::size_t(m_end - m_at) < n) grow(n);
        char* at = m_at;
        m_at += n;
        return at;
    }
    [[gnu::noinline]] void grow(std::size_t n)
    {
        const std::size_t used = std::size_t(m_at - m_text.data());
        m_text.resize(std::max(m_text.size() * 2, used + n + 256));
        m_at = m_text.data() + used;
        m_end = m_text.data() + m_text.size();
    }

    std::string& m_text;
    char* m_at;
    char* m_end;
};

// Printable ASCII without quote or backslash is written as it stands; any other text goes
// through the library's own escaping and its replacement of invalid UTF-8.
bool needs_escaping(const std::string& text)
{
    for (const unsigned char c : text)
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return true;
    return false;
}

void put_string(const std::string& text, TextOut& out)
{
    if (needs_escaping(text)) return out.put(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace));
    out.put('"');
    out.put(text);
    out.put('"');
}

void put_value(const Json& value, TextOut& out);

void put_member(const std::string& key, const Json& value, TextOut& out)
{
    put_string(key, out);
    out.put(':');
    put_value(value, out);
}

void put_value(const Json& value, TextOut& out)
{
    switch (value.type()) {
    case Json::value_t::object: {
        out.put('{');
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            if (!first) out.put(',');
            first = false;
            put_member(key, member, out);
        }
        out.put('}');
        return;
    }
    case Json::value_t::array: {
        out.put('[');
        bool first = true;
        for (const Json& element : value.get_ref<const Json::array_t&>()) {
            if (!first) out.put(',');
            first = false;
            put_value(element, out);
        }
        out.put(']');
        return;
    }
    case Json::value_t::string: return put_string(value.get_ref<const std::string&>(), out);
    case Json::value_t::boolean: return out.put(value.get<bool>() ? "true" : "false");
    case Json::value_t::null: return out.put("null");
    case Json::value_t::number_integer: return out.put_number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return out.put_number(value.get<std::uint64_t>());
    // Reals keep the library's shortest round-trip form, and the rest its own notation.
    default: return out.put(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

bool is_large(const Json& value)
{
    return (value.is_object() || value.is_array()) && value.size() >= JsonTextPieces::kLargeEntries;
}

void write_slice(const JsonTextPieces::Slice& s, std::string& piece)
{
    TextOut out(piece);
    if (s.container->is_array()) {
        const auto& list = s.container->get_ref<const Json::array_t&>();
        for (std::size_t i = s.first; i < s.first + s.count; ++i) {
            if (i != 0) out.put(',');
            put_value(list[i], out);
        }
        return;
    }
    auto it = s.object_begin;
    for (std::size_t i = 0; i < s.count; ++i, ++it) {
        if (s.first + i != 0) out.put(',');
        put_member(it->first, it->second, out);
    }
}

}  // namespace

void append_json_text(const Json& value, std::string& out)
{
    TextOut text(out);
    put_value(value, text);
}

JsonTextPieces::~JsonTextPieces()
{
    m_stop = true;
    for (auto& w : m_workers) w.join();
}

void JsonTextPieces::add_text(std::string_view text) { m_pieces.back() += text; }

void JsonTextPieces::add_value(const Json& value)
{
    const bool object = value.is_object();
    if (!object && !value.is_array()) return append_json_text(value, m_pieces.back());

    // Opens a large member in the current piece, plans one piece per slice of its entries and a
    // new piece for what follows.
    auto plan_slices = [this](const Json& member) {
        const bool members_object = member.is_object();
        m_pieces.back() += members_object ? '{' : '[';
        const std::size_t size = member.size();
        for (std::size_t first = 0; first < size; first += kSliceEntries) {
            m_slices.push_back({&member, {}, first, std::min(kSliceEntries, size - first), m_pieces.size()});
            m_pieces.emplace_back();
        }
        m_pieces.emplace_back(1, members_object ? '}' : ']');
    };
    auto add = [&](const std::string* key, const Json& member, bool first) {
        if (!first) m_pieces.back() += ',';
        if (key) {
            TextOut out(m_pieces.back());
            put_string(*key, out);
            out.put(':');
        }
        if (is_large(member)) plan_slices(member);
        else append_json_text(member, m_pieces.back());
    };
    m_pieces.back() += object ? '{' : '[';
    bool first = true;
    if (object) {
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
            add(&key, member, std::exchange(first, false));
    } else {
        for (const Json& member : value.get_ref<const Json::array_t&>())
            add(nullptr, member, std::exchange(first, false));
    }
    m_pieces.back() += object ? '}' : ']';
}

void JsonTextPieces::start()
{
    m_started = true;
    // Every piece exists before the workers start, so each slice writes only its own string.
    m_ready = std::make_unique<std::atomic<bool>[]>(m_pieces.size());
    m_slice_piece.assign(m_pieces.size(), false);
    for (const Slice& s : m_slices) m_slice_piece[s.piece] = true;
    if (m_digests_wanted) m_digests.resize(m_pieces.size());
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        m_ready[i] = !m_slice_piece[i];
        if (!m_slice_piece[i]) take_digest(i);
    }
    // The reading thread has its own work with the pieces it reads.
    const std::size_t cores = std::max(2u, std::thread::hardware_concurrency());
    const std::size_t workers = std::min<std::size_t>({cores - 1, m_max_threads, m_slices.size() / 8});
    for (std::size_t t = 0; t < workers; ++t) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers; with none, the reading thread writes everything itself
        }
    }
}

void JsonTextPieces::find_slice_starts()
{
    // A map is walked one entry after another, each a step to memory of its own: one thread walks
    // ahead and hands each slice its first entry, and the slices are written behind it.
    Json::object_t::const_iterator it;
    for (std::size_t i = 0; i < m_slices.size(); ++i) {
        Slice& s = m_slices[i];
        if (s.container->is_object()) {
            if (s.first == 0) it = s.container->get_ref<const Json::object_t&>().begin();
            s.object_begin = it;
            std::advance(it, s.count);
        }
        m_slices_found.store(i + 1, std::memory_order_release);
        m_slices_found.notify_all();
    }
}

void JsonTextPieces::run_slice(std::size_t slice)
{
    for (std::size_t found; (found = m_slices_found.load(std::memory_order_acquire)) <= slice;)
        m_slices_found.wait(found, std::memory_order_acquire);
    const Slice& s = m_slices[slice];
    write_slice(s, m_pieces[s.piece]);
    take_digest(s.piece);
    m_ready[s.piece].store(true, std::memory_order_release);
    m_ready[s.piece].notify_all();
}

void JsonTextPieces::work()
{
    if (!m_walk_taken.exchange(true)) find_slice_starts();
    while (!m_stop.load(std::memory_order_relaxed)) {
        const std::size_t slice = m_next_slice.fetch_add(1);
        if (slice >= m_slices.size()) return;
        run_slice(slice);
    }
}

std::string_view JsonTextPieces::piece(std::size_t i)
{
    if (!m_started) start();
    if (m_workers.empty()) {
        // No thread to help: everything up to this piece is written here, in order.
        if (!m_walk_taken.exchange(true)) find_slice_starts();
        while (!m_ready[i].load(std::memory_order_relaxed)) run_slice(m_next_slice.fetch_add(1));
    }
    m_ready[i].wait(false, std::memory_order_acquire);
    return m_pieces[i];
}

void JsonTextPieces::take_digest(std::size_t piece)
{
    if (!m_digests_wanted) return;
    if (auto digest = sha256_of(m_pieces[piece])) m_digests[piece] = *digest;
    else m_digest_failed = true;
}

std::optional<std::vector<Sha256Digest>> JsonTextPieces::piece_digests()
{
    if (!m_digests_wanted) return std::nullopt;
    for (std::size_t i = 0; i < size(); ++i) piece(i);
    if (m_digest_failed) return std::nullopt;
    return m_digests;
}

bool JsonTextPieces::same_digests(const std::vector<Sha256Digest>& previous)
{
    if (!m_digests_wanted || previous.size() != size()) return false;
    if (!m_started) start();
    for (std::size_t i = 0; i < size(); ++i)
        if (!m_slice_piece[i] && m_digests[i] != previous[i]) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if (!m_slice_piece[i]) continue;
        piece(i);
        if (m_digests[i] != previous[i]) return false;
    }
    return !m_digest_failed;
}

std::string JsonTextPieces::joined()
{
    std::string text;
    for (std::size_t i = 0; i < size(); ++i) text += piece(i);
    return text;
}

}  // namespace engine
