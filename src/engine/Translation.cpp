/*
 * Parses tab-separated tables into one map from key to texts, and answers lookups for the current
 * locale. Tables add to what earlier ones left, until clear() empties everything. The language
 * codes as written and their normalized forms are two lists kept in step, and an index into them
 * is also the position of that language in each key's texts. A successful load, clear() and a
 * change of locale each run resolve_locale(), which stores the indexes that the lookups read.
 */
#include "engine/Translation.hpp"

#include "engine/Console.hpp"
#include "engine/Error.hpp"
#include "engine/Resources.hpp"
#include "engine/ui/Utf8.hpp"

namespace engine {
namespace {

// Returned when a code has no language, so it must be tested for before indexing.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kMaxTableBytes = 16u * 1024u * 1024u;

std::string_view trim_spaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Empty fields are kept, so later cells stay in their columns. The result has at least one field
// even for an empty line, which makes fields[0] valid, and the views point into the caller's text.
std::vector<std::string_view> split_tabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Lets a cell hold a tab or a line break, which would otherwise end it. Reading in pairs from the
// left keeps an escaped backslash followed by n from becoming a line break. A backslash before any
// other character, or at the very end, stays as written.
std::string unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char e = s[i + 1];
            if (e == 'n' || e == 't' || e == '\\') {
                out += e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Language codes compare without letter case and with '-' as '_'; an encoding or modifier suffix
// of a system locale ("es_AR.UTF-8", "ca_ES@valencia") is not part of the language.
std::string normalize_code(std::string_view code)
{
    code = trim_spaces(code);
    std::size_t cut = code.find_first_of(".@");
    if (cut != std::string_view::npos) code = code.substr(0, cut);
    std::string out(code);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '-') c = '_';
    }
    return out;
}

bool same_code(std::string_view a, std::string_view b) { return normalize_code(a) == normalize_code(b); }

}  // namespace

// A bad header rejects the table before any language or text changes. A damaged row is only
// skipped and counted, and the load still returns OK with a message.
int Translation::load_tsv(std::string_view text)
{
    m_skipped = 0;
    m_message.clear();
    std::size_t first_skipped = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<std::size_t> column_language;  // table column (after the key) -> language index
    bool have_header = false;
    std::size_t line_no = 0, pos = 0;
    // A text that ends in a line break yields one last empty line, skipped below; end + 1 then
    // passes the size and stops the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comes before line.front(), which needs a line that is not empty.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (line.front() == '#') continue;

        if (!have_header) {
            auto fields = split_tabs(line);
            if (!utf8_valid(line) || !same_code(fields[0], "key") || fields.size() < 2) {
                m_message = "line " + std::to_string(line_no) + ": the header must be key<TAB>language...";
                return ERR_INVALID_DATA;
            }
            // Every column is checked before the first is added, so a rejected header leaves the
            // languages as they were.
            std::vector<std::string> seen;
            for (std::size_t i = 1; i < fields.size(); ++i) {
                std::string code = normalize_code(fields[i]);
                bool duplicate = false;
                for (const auto& s : seen) duplicate = duplicate || s == code;
                if (code.empty() || duplicate) {
                    m_message = "line " + std::to_string(line_no) + ": empty or repeated language column";
                    return ERR_INVALID_DATA;
                }
                seen.push_back(code);
            }
            for (std::size_t i = 1; i < fields.size(); ++i) {
                // A language known from an earlier table keeps its index: after a table with en
                // and es (0 and 1), one with es and fr maps its columns to 1 and 2.
                std::size_t index = language_index(seen[i - 1]);
                if (index == kNone) {
                    index = m_languages.size();
                    m_languages.emplace_back(trim_spaces(fields[i]));
                    m_normalized.push_back(seen[i - 1]);
                }
                column_language.push_back(index);
            }
            have_header = true;
            continue;
        }

        auto fields = split_tabs(line);
        std::string_view key = trim_spaces(fields[0]);
        // A row may have fewer cells than the header but not more, since an extra cell belongs to
        // no language.
        if (!utf8_valid(line) || fields.size() < 2 || fields.size() > column_language.size() + 1 || key.empty()) {
            if (m_skipped++ == 0) first_skipped = line_no;
            continue;
        }
        auto& texts = m_texts[std::string(key)];
        // Keys from earlier tables may have shorter lists than there are languages now. Those this
        // table does not mention stay short, so lookups check the size.
        if (texts.size() < m_languages.size()) texts.resize(m_languages.size());
        // A short row leaves the earlier texts of its missing columns alone, while an empty cell
        // overwrites.
        for (std::size_t i = 1; i < fields.size(); ++i) texts[column_language[i - 1]] = unescape(fields[i]);
    }
    if (!have_header) {
        m_message = "no header line key<TAB>language...";
        return ERR_INVALID_DATA;
    }
    if (m_skipped > 0)
        m_message = std::to_string(m_skipped) + (m_skipped == 1 ? " damaged line" : " damaged lines") +
            " skipped, the first at line " + std::to_string(first_skipped);
    resolve_locale();
    return OK;
}

int Translation::load_resource(const Resources& resources, std::string_view path)
{
    auto text = resources.read_text(path, kMaxTableBytes);
    if (!text) {
        m_skipped = 0;
        m_message = resources.last_error();
        return resources.exists(path) ? ERR_FILE_CANT_READ : ERR_FILE_NOT_FOUND;
    }
    int result = load_tsv(*text);
    // A successful load with skipped lines has a message too, so this does not depend on the
    // result.
    if (!m_message.empty()) m_message = std::string(path) + ": " + m_message;
    return result;
}

void Translation::clear()
{
    m_languages.clear();
    m_normalized.clear();
    m_texts.clear();
    m_skipped = 0;
    m_message.clear();
    // The old indexes would point into the emptied lists. The locale itself is kept, so the next
    // load can match it again.
    resolve_locale();
}

std::vector<std::string> Translation::languages() const { return m_languages; }

std::size_t Translation::language_index(std::string_view normalized) const
{
    for (std::size_t i = 0; i < m_normalized.size(); ++i)
        if (m_normalized[i] == normalized) return i;
    return kNone;
}

// Tries the full code, then the part before '_', then English: "es-AR" looks for "es_ar", then
// "es", then "en". Without any of them m_active stays kNone.
void Translation::resolve_locale()
{
    std::string code = normalize_code(m_locale);
    m_active = language_index(code);
    if (m_active == kNone) m_active = language_index(code.substr(0, code.find('_')));
    m_english = language_index("en");
    if (m_active == kNone) m_active = m_english;
}

void Translation::set_locale(std::string code)
{
    // Compares the raw strings, so going from "es-AR" to "es_AR" still emits locale_changed.
    if (code == m_locale) return;
    m_locale = std::move(code);
    resolve_locale();
    locale_changed.emit();
}

std::string Translation::language() const { return m_active == kNone ? "en" : m_languages[m_active]; }

std::string Translation::tr(std::string_view key) const
{
    auto it = m_texts.find(std::string(key));
    if (it == m_texts.end()) return std::string(key);
    const auto& texts = it->second;
    // An empty cell is an untranslated text: English stands in.
    for (std::size_t index : {m_active, m_english})
        if (index != kNone && index < texts.size() && !texts[index].empty()) return texts[index];
    return std::string(key);
}

// Unlike tr(), gives an empty text when the key or its cell is missing. If the locale matched no
// language, m_active is already English and the English text comes back.
std::string Translation::own_text(std::string_view key) const
{
    auto it = m_texts.find(std::string(key));
    if (it == m_texts.end() || m_active == kNone || m_active >= it->second.size()) return {};
    return it->second[m_active];
}

std::vector<std::string> Translation::keys() const
{
    std::vector<std::string> out;
    out.reserve(m_texts.size());
    for (const auto& [key, texts] : m_texts) out.push_back(key);
    return out;
}

bool Translation::has(std::string_view key) const { return m_texts.count(std::string(key)) > 0; }

// An unknown key comes back from tr() as itself and then serves as the pattern.
std::string Translation::tr_format(std::string_view key, std::initializer_list<std::string> values) const
{
    return format_placeholders(tr(key), values);
}

// Builds the list from its end: A, B, C, D joins C and D with LIST_END, then puts B and then A in
// front with LIST_MIDDLE. A pattern without an entry falls back to a comma, giving "A, B, C, D"
// when none is loaded.
std::string Translation::tr_list(const std::vector<std::string>& items) const
{
    auto join = [this](std::string_view pattern, const std::string& first, const std::string& rest) {
        return has(pattern) ? tr_format(pattern, {first, rest}) : first + ", " + rest;
    };
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    if (items.size() == 2) return join("LIST_PAIR", items[0], items[1]);
    std::string out = join("LIST_END", items[items.size() - 2], items.back());
    for (std::size_t i = items.size() - 2; i-- > 0;) out = join("LIST_MIDDLE", items[i], out);
    return out;
}

}  // namespace engine
