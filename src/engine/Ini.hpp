// INI-style settings and description files with typed values: [section] lines, key = value lines,
// quoted strings, integers, reals and booleans. Reading is forgiving (players write these files by
// hand); writing is strict and always reads back to the same values and types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct stat;

namespace engine {

using IniValue = std::variant<std::string, std::int64_t, double, bool>;

// Conversions for readers that want one type whatever the file holds. Integers serve as reals,
// integral reals as integers, numeric texts as numbers, "true"/"false" texts and 0/1 as booleans;
// anything else gives none ("1.5" as an integer, "abc" as a real).
std::optional<std::string> as_string(const IniValue& value);
std::optional<std::int64_t> as_int(const IniValue& value);
std::optional<double> as_real(const IniValue& value);
std::optional<bool> as_bool(const IniValue& value);

// How a value is written in a file: "text" with escapes, 12, 0.5, true.
std::string ini_value_text(const IniValue& value);

// `text` with one "key=value" line added at the end of the last `section` (or, when there is none,
// that section added at the end), every other byte as it was: a player's comments, spacing, order
// and line breaks stay, and the new line ends the way the file's lines do. Reading the result
// gives `value` for the key. None for a name that cannot be written (as IniFile::set refuses) or
// an empty section name.
std::optional<std::string> ini_text_with_key(std::string_view text, std::string_view section, std::string_view key,
                                             const IniValue& value);

struct IniLoad {
    int error = 0;         // OK, or an engine::Error code when the file could not be read at all
    bool complete = true;  // false when some lines were skipped (garbage, binary, truncated)
    std::string message;   // what went wrong and where, for the console; empty when all is well
};

class IniFile {
public:
    static constexpr std::size_t kDefaultMaxBytes = 16u * 1024u * 1024u;

    // Replaces the contents with what `text` holds. Lines that cannot be read are skipped.
    IniLoad parse(std::string_view text);
    // Reads a file of at most `max_bytes`; a larger file is refused and leaves the contents empty.
    // `text`, when given, receives the bytes read, for a caller that edits the file as it stands.
    IniLoad load(const std::string& path, std::size_t max_bytes = kDefaultMaxBytes, std::string* text = nullptr);
    // The same for the file `name` of the open folder `folder_fd` (or AT_FDCWD), named `path` in
    // the messages. `opened`, when given, receives what the opened file was before it was read.
    IniLoad load_at(int folder_fd, const char* name, const std::string& path, std::size_t max_bytes,
                    std::string* text = nullptr, struct stat* opened = nullptr);

    // Section and key names are compared without regard to ASCII letter case.
    std::optional<IniValue> get(std::string_view section, std::string_view key) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    bool has_section(std::string_view section) const;
    // New sections and keys are appended in insertion order; existing ones keep their place and
    // their first spelling. Returns false (and changes nothing) for a name that cannot be written:
    // empty key, line breaks or control characters, '=' in a key, ']' in a section, blank edges.
    bool set(std::string_view section, std::string_view key, IniValue value);
    bool erase(std::string_view section, std::string_view key);
    void clear();

    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // Typed reads with a fallback for an absent key or one that does not convert.
    std::string get_string(std::string_view section, std::string_view key, std::string fallback = {}) const;
    std::int64_t get_int(std::string_view section, std::string_view key, std::int64_t fallback = 0) const;
    double get_real(std::string_view section, std::string_view key, double fallback = 0.0) const;
    bool get_bool(std::string_view section, std::string_view key, bool fallback = false) const;

    // Keys before any section header belong to section "", which is written first, without a header.
    std::string to_string() const;
    // Writes durably with replace_file_durably (engine/AtomicFile.hpp): the file keeps its
    // permissions. Only a regular file, a link to a regular file in the same folder (which is
    // written, the link staying) or nothing is replaced: anything else there (a link out of the
    // folder or to a device, a pipe, a loop of links) is refused with a console line and left as it is.
    // Returns OK, ERR_FILE_CANT_OPEN or ERR_FILE_CANT_WRITE.
    int save(const std::string& path) const;

private:
    struct Entry {
        std::string key;
        IniValue value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> index;  // folded key -> position in entries
    };

    const Section* find_section(std::string_view name) const;
    Section& section_for(std::string_view name);
    void put(Section& section, std::string_view key, IniValue value);

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_section_index;  // folded name -> position
};

}  // namespace engine
