#pragma once

// The readers we did not write, through read_sheets.py, and the JSON form in
// which their results are compared.

#include <string>
#include <vector>

namespace quarnel::test {

using Rows = std::vector<std::vector<std::string>>;

// A text as json.dumps(ensure_ascii=False) writes it.
std::string json(const std::string& text);
std::string json(const std::vector<std::string>& row);
std::string json(const Rows& rows);

// read_sheets.py with these arguments: its JSON line (or its error text).
std::string readSheets(const std::string& arguments);

// The part of a JSON line after `"key": ` up to the matching end of its value.
std::string member(const std::string& line, const std::string& key);

// A shell word.
std::string shellWord(const std::string& word);

} // namespace quarnel::test
