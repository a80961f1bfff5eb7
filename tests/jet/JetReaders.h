#pragma once

// Readers we did not write, for the Jet files the engine writes: mdbtools
// (mdb-export and its friends) and npm's mdb-reader.

#include "CommandOutput.h"
#include "JsonText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace quarnel::test {

inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// mdb-export's CSV of a table: a header line, then one line per row, text in
// double quotes, NULL and numbers bare. Its messages come back instead when
// it cannot read the file.
inline std::string mdbExport(const std::string& path, const std::string& table) {
    return commandOutput("/usr/bin/mdb-export " + shellQuoted(path) + " " + shellQuoted(table));
}

// mdb-sql's answer to one statement, without header, footer and the blanks
// around it; columns separated by tabs.
inline std::string mdbSql(const std::string& path, const std::string& statement) {
    std::string out = commandOutput("/usr/bin/mdb-sql -HFP " + shellQuoted(path) + " <<'EOF'\n" +
                                    statement + "\ngo\nEOF");
    std::size_t first = out.find_first_not_of(" \n");
    std::size_t last = out.find_last_not_of(" \n");
    return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

// One cell as a table holds it: NULL, a long integer or a text (UTF-8).
using Cell = std::variant<std::nullptr_t, long, std::string>;
using Rows = std::vector<std::vector<Cell>>;

inline std::string jsonOf(const Rows& rows) {
    std::string json = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        json += r ? ",\n[" : "[";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c) json += ",";
            const Cell& cell = rows[r][c];
            if (std::holds_alternative<std::nullptr_t>(cell))
                json += "null";
            else if (std::holds_alternative<long>(cell))
                json += std::to_string(std::get<long>(cell));
            else
                json += jsonString(std::get<std::string>(cell));
        }
        json += "]";
    }
    return json + "]\n";
}

// Every cell of `table` read by mdb-reader (NULL and "" told apart) and every
// non-empty cell by mdb-json and mdb-export, compared with `expected`: status
// 0 when all three agree, and a line per reader (or its differences).
inline CommandResult readersCompare(const std::string& path, const std::string& table,
                                    const Rows& expected) {
    std::string expectedFile = path + ".expected.json";
    std::ofstream(expectedFile, std::ios::binary) << jsonOf(expected);
    CommandResult result = runCommand(
        "/usr/bin/node " +
        shellQuoted(std::string(QUARNEL_SOURCE_DIR) + "/tests/jet/reader/compare.mjs") + " " +
        shellQuoted(path) + " " + shellQuoted(table) + " " + shellQuoted(expectedFile));
    std::filesystem::remove(expectedFile);
    return result;
}

// The names in a folder, sorted: what a run leaves there.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace quarnel::test
