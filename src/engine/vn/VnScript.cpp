/*
 * Turns tab-separated text into script lines and holds the table of commands with their argument
 * counts. read_rows() splits the text and passes each field through unescape(), then
 * script_from_rows() takes the first field as the command. Commands are not checked here; whoever
 * runs the lines asks argument_count().
 */
#include "engine/vn/VnScript.hpp"

#include <array>
#include <utility>

namespace engine::vn {

std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 1 < field.size() && (field[i + 1] == 'n' || field[i + 1] == '\\')) {
            // Both characters are consumed together, so an escaped backslash followed by n gives a
            // backslash and an n, not a line break.
            out += field[i + 1] == 'n' ? '\n' : '\\';
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

std::vector<Row> read_rows(std::string_view text)
{
    std::vector<Row> rows;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Blank and comment lines are counted too, so the number matches the line in the file.
        ++number;
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        Row row;
        row.line = number;
        std::size_t f = 0;
        while (true) {
            std::size_t tab = line.find('\t', f);
            // Splitting comes before unescaping. Two tabs in a row give an empty field, and a row
            // has at least one field.
            row.fields.push_back(unescape(line.substr(f, tab == std::string_view::npos ? line.size() - f : tab - f)));
            if (tab == std::string_view::npos) break;
            f = tab + 1;
        }
        rows.push_back(std::move(row));
        if (end == text.size()) break;
    }
    return rows;
}

std::vector<Line> script_from_rows(const std::vector<Row>& rows)
{
    std::vector<Line> lines;
    lines.reserve(rows.size());
    for (const Row& r : rows) {
        Line l;
        // Needs at least one field per row, which read_rows() guarantees; rows made by hand must
        // keep to it.
        l.command = r.fields.front();
        l.args.assign(r.fields.begin() + 1, r.fields.end());
        l.source_line = r.line;
        lines.push_back(std::move(l));
    }
    return lines;
}

int argument_count(std::string_view command)
{
    static constexpr std::array<std::pair<std::string_view, int>, 11> kCommands{{
        {"say", 2},
        {"scene_bg", 1},
        {"sprite_char", 2},
        {"focus", 1},
        {"screen_shake", 0},
        {"fade_in", 0},
        {"fade_out", 0},
        {"play_bgm", 1},
        {"stop_bgm", 0},
        {"play_sfx", 1},
        {"stop_sfx", 0},
    }};
    for (const auto& [name, count] : kCommands)
        if (name == command) return count;
    return -1;
}

bool is_known_command(std::string_view command) { return argument_count(command) >= 0; }

}  // namespace engine::vn
