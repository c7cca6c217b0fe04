// Runs a shell command (the game started from outside, as a player or a script would) and gathers
// what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct CommandResult {
    int code = -1;  // the exit code; -1 when the command did not exit by itself
    std::string out;
};

inline CommandResult run_command(const std::string& cmd)
{
    CommandResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace test_support
