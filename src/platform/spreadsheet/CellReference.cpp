#include "CellReference.h"

namespace quarnel::spreadsheet {

namespace {

using biff8::Area;
using biff8::MaxColumns;
using biff8::MaxRows;

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads "$"? letters from s at i; the column (0-based) or -1.
int readColumn(std::string_view s, std::size_t& i) {
    if (i < s.size() && s[i] == '$') ++i;
    int column = 0;
    std::size_t start = i;
    while (i < s.size() && isLetter(s[i]) && i - start < 3) {
        column = column * 26 + ((s[i] | 0x20) - 'a' + 1);
        ++i;
    }
    if (i == start || column > MaxColumns) return -1;
    return column - 1;
}

// Reads "$"? digits from s at i; the row (0-based) or -1.
int readRow(std::string_view s, std::size_t& i) {
    if (i < s.size() && s[i] == '$') ++i;
    long row = 0;
    std::size_t start = i;
    while (i < s.size() && isDigit(s[i]) && i - start < 6)
        row = row * 10 + (s[i++] - '0');
    if (i == start || row < 1 || row > MaxRows) return -1;
    return static_cast<int>(row - 1);
}

struct Corner {
    int row;
    int column;
};

std::optional<Corner> readCell(std::string_view s, std::size_t& i) {
    int column = readColumn(s, i);
    if (column < 0) return std::nullopt;
    int row = readRow(s, i);
    if (row < 0) return std::nullopt;
    return Corner{row, column};
}

Area ordered(int r1, int c1, int r2, int c2) {
    return Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

} // namespace

std::optional<Area> parseColumns(std::string_view text) {
    std::size_t i = 0;
    int first = readColumn(text, i);
    if (first < 0) return std::nullopt;
    int last = first;
    if (i < text.size() && text[i] == ':') {
        ++i;
        last = readColumn(text, i);
        if (last < 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return ordered(0, first, MaxRows - 1, last);
}

std::optional<Area> parseReference(std::string_view text) {
    if (auto columns = parseColumns(text)) return columns;
    std::size_t i = 0;
    auto first = readCell(text, i);
    if (!first) return std::nullopt;
    Corner last = *first;
    if (i < text.size() && text[i] == ':') {
        ++i;
        auto second = readCell(text, i);
        if (!second) return std::nullopt;
        last = *second;
    }
    if (i != text.size()) return std::nullopt;
    return ordered(first->row, first->column, last.row, last.column);
}

bool wholeColumns(const Area& area) {
    return area.firstRow == 0 && area.lastRow == MaxRows - 1;
}

} // namespace quarnel::spreadsheet
