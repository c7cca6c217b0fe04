/*
 * Sends lines either to a replaceable sink or to the standard streams. The sink check and the
 * write share one lock, so lines from different threads don't mix and a sink change can't land
 * mid-line. The placeholder formatter shares none of this state.
 */
#include "engine/Console.hpp"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
// Runs with g_mutex held, so a sink must not call the print functions or set_console_sink.
std::function<void(std::string_view)> g_sink;
}  // namespace

void print_line(std::string_view line)
{
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print_lines(const std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    std::lock_guard lock(g_mutex);
    for (const std::string& line : lines) {
        if (g_sink) {
            g_sink(line);
            continue;
        }
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    if (!g_sink) std::fflush(stdout);
}

void print_error(std::string_view line)
{
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

void set_console_sink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

// Extra values are ignored, and a placeholder with no value left vanishes: "%d of %d" with just
// "3" gives "3 of ". Other pairs and a final % are copied unchanged.
std::string format_placeholders(std::string_view pattern, std::initializer_list<std::string> values)
{
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            char k = pattern[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (k == 's' || k == 'd') {
                if (next != values.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace engine
