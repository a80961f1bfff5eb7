#pragma once

// The sqlite3 shell as an independent reader of the files the engine writes.

#include "CommandOutput.h"
#include "TempDir.h"

#include <string>

namespace quarnel::test {

// Runs /usr/bin/sqlite3 on `database` with `commands` (SQL and dot-commands)
// as its input and returns what it printed, errors included.
inline std::string sqliteShell(const std::string& database, const std::string& commands) {
    TempDir scratch;
    std::string input = scratch.file("commands.sql");
    writeFile(input, commands + "\n");
    return commandOutput("/usr/bin/sqlite3 -batch '" + database + "' < '" + input + "'");
}

// The bytes of s as upper-case hex digits, as SQL's hex() shows them.
inline std::string hexOf(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : s) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace quarnel::test
