#include "SheetReaders.h"

#include "CommandOutput.h"
#include "JsonText.h"


namespace quarnel::test {

std::string json(const std::string& text) {
    return jsonString(text);
}

std::string json(const std::vector<std::string>& row) {
    std::string out = "[";
    for (std::size_t i = 0; i < row.size(); ++i)
        out += (i ? ", " : "") + json(row[i]);
    return out + "]";
}

std::string json(const Rows& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += (i ? ", " : "") + json(rows[i]);
    return out + "]";
}

std::string shellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readSheets(const std::string& arguments) {
    return commandOutput("/usr/bin/python3 " QUARNEL_SHEETS_TESTS "/read_sheets.py " + arguments);
}

std::string member(const std::string& line, const std::string& key) {
    std::string start = "\"" + key + "\": ";
    std::size_t at = line.find(start);
    if (at == std::string::npos) return "(no " + key + " in " + line.substr(0, 300) + ")";
    at += start.size();
    int depth = 0;
    bool inText = false;
    for (std::size_t i = at; i < line.size(); ++i) {
        char c = line[i];
        if (inText) {
            if (c == '\\') ++i;
            else if (c == '"') inText = false;
            if (depth == 0 && !inText) return line.substr(at, i + 1 - at);
            continue;
        }
        if (c == '"') inText = true;
        else if (c == '[' || c == '{') ++depth;
        else if (c == ']' || c == '}') {
            if (--depth == 0) return line.substr(at, i + 1 - at);
            if (depth < 0) return line.substr(at, i - at);
        } else if (depth == 0 && c == ',') return line.substr(at, i - at);
    }
    return line.substr(at);
}

} // namespace quarnel::test
