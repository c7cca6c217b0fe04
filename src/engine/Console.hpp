// The console: diagnostic lines for the person running the game. Tests can capture the lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Writes one line to standard output (or to the capture sink, when one is set).
void print_line(std::string_view line);
// Many lines at once, in order, flushed once: for a long run of lines such as a scan's.
void print_lines(const std::vector<std::string>& lines);
// Same, to standard error; used for failures a person must see.
void print_error(std::string_view line);

// Replaces the output of print_line/print_error; an empty function restores the console.
void set_console_sink(std::function<void(std::string_view)> sink);

// printf-style formatting of %s, %d and %% in order, used by console lines and messages.
std::string format_placeholders(std::string_view pattern, std::initializer_list<std::string> values);

}  // namespace engine
