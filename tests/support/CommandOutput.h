#pragma once

// Runs outside programs (sqlite3, python3) as independent readers of what
// Quarnel writes.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace quarnel::test {

// What a command printed (standard output and error) and its exit status.
struct CommandResult {
    std::string output;
    int status = -1;
};

// Runs a command through the shell.
inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string commandOutput(const std::string& command) {
    return runCommand(command).output;
}

} // namespace quarnel::test
