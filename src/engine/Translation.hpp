// Message tables: one text per key and language, switched at run time. A key without a text in
// the current language falls back to English, and an unknown key is shown as it is, so plain
// texts pass through tr() unchanged.
#pragma once

#include "engine/Signal.hpp"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Resources;

class Translation {
public:
    // Adds the messages of a tab-separated table: a header line `key<TAB>en<TAB>es...` naming the
    // language columns, then one key per line with its texts; `#` comment lines and blank lines
    // are ignored; `\n`, `\t` and `\\` are escapes in texts. A key already known takes the new
    // texts. Returns OK, or ERR_INVALID_DATA when the header is missing or broken (nothing is
    // added then). Damaged lines are skipped and counted in skipped_lines().
    int load_tsv(std::string_view text);
    // Same, for a table among the packaged resources. ERR_FILE_NOT_FOUND when it is absent.
    int load_resource(const Resources& resources, std::string_view path);
    void clear();

    std::size_t skipped_lines() const { return m_skipped; }
    // What the last load skipped or refused, with line numbers; empty when all was read.
    const std::string& load_message() const { return m_message; }
    // Language columns in the order they were first seen, as the headers spell them.
    std::vector<std::string> languages() const;

    // "es_AR", "es-MX" or "es_AR.UTF-8" use the "es" column unless a column of their own exists;
    // a language without a column reads English. Raises locale_changed when the code changes.
    void set_locale(std::string code);
    const std::string& locale() const { return m_locale; }
    // The column lookups use first: a column name, or "en" when the locale has none.
    std::string language() const;

    std::string tr(std::string_view key) const;
    bool has(std::string_view key) const;
    // Every key of the tables, in no particular order.
    std::vector<std::string> keys() const;
    // The current language's own text of a key: empty when the key is unknown or English stands in.
    std::string own_text(std::string_view key) const;
    // tr() with %s, %d and %% filled in order.
    std::string tr_format(std::string_view key, std::initializer_list<std::string> values) const;
    // Items joined as the language lists them ("A and B", "A, B and C"), by the table's patterns
    // LIST_PAIR (two items), LIST_END (the last two of more) and LIST_MIDDLE (each earlier one);
    // a pattern the tables lack joins with ", ".
    std::string tr_list(const std::vector<std::string>& items) const;

    Signal<> locale_changed;

private:
    std::size_t language_index(std::string_view normalized) const;
    void resolve_locale();

    std::vector<std::string> m_languages;                               // as spelled in the headers
    std::vector<std::string> m_normalized;                              // lower case, '-' as '_'
    std::unordered_map<std::string, std::vector<std::string>> m_texts;  // key -> text per language
    std::string m_locale = "en";
    std::size_t m_active = static_cast<std::size_t>(-1);
    std::size_t m_english = static_cast<std::size_t>(-1);
    std::size_t m_skipped = 0;
    std::string m_message;
};

}  // namespace engine
