// The content a visual-novel scene is made of: who speaks, which pictures and sounds it names, and
// its script of command lines. Also the reader of the tab-separated text files that hold them.
#pragma once

#include "engine/Math.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine::vn {

// One line of a tab-separated file: its fields, with the text escapes undone, and where it stood.
struct Row {
    std::vector<std::string> fields;
    int line = 0;
};

// Splits UTF-8 text into rows: fields are separated by single tabs, `\n` in a field stands for a
// line break and `\\` for a backslash. Blank lines and lines starting with `#` are not rows. A
// CR before the LF is dropped, so a file saved with CRLF ends still reads.
std::vector<Row> read_rows(std::string_view text);

// The field's text with `\n` and `\\` turned into what they stand for; other backslashes stay.
std::string unescape(std::string_view field);

struct Image {
    std::string path;        // resource path of the picture
    bool character = false;  // a character picture stands in a slot; a background fills the scene
    Vec2 size;               // drawn size; zero: the picture's own size (backgrounds fill the scene)
};

// "-" in a script stands for none: the speaker of a narration line, the picture of a cleared slot.
inline constexpr std::string_view kNone = "-";

struct Line {
    std::string command;
    std::vector<std::string> args;
    int source_line = 0;  // line in the file, for console lines; 0 when made in code
};

struct Content {
    std::map<std::string, std::string> speakers;  // key -> display name
    std::map<std::string, Image> images;
    std::map<std::string, std::string> sounds;  // key -> resource path
    std::vector<Line> script;
};

// The script lines of a file's rows: the first field is the command, the others its arguments.
std::vector<Line> script_from_rows(const std::vector<Row>& rows);

// The eleven commands and how many arguments each takes.
int argument_count(std::string_view command);  // -1 for an unknown command
bool is_known_command(std::string_view command);

}  // namespace engine::vn
