#include "GedLine.h"

#include "runtime/Text.h"

namespace quarnel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::size_t skipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

} // namespace

bool GedLine::tagStartsWith(std::string_view prefix) const {
    if (tag.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upperAscii(tag[i]) != prefix[i]) return false;
    return true;
}

bool GedLine::tagIs(std::string_view upper) const {
    return tag.size() == upper.size() && tagStartsWith(upper);
}

GedLine parseGedLine(std::string_view s) {
    GedLine g;
    std::size_t i = skipBlanks(s, 0);
    std::size_t levelStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // A level must be followed by a blank or end the line.
    if (i == levelStart || (i < s.size() && !isBlank(s[i]))) return g;
    g.level = s.substr(levelStart, i - levelStart);
    i = skipBlanks(s, i);
    if (i < s.size() && s[i] == '@') {
        std::size_t close = s.find('@', i + 1);
        std::size_t stop = close == std::string_view::npos ? s.find_first_of(" \t", i) : close + 1;
        if (stop == std::string_view::npos) stop = s.size();
        g.xref = s.substr(i, stop - i);
        i = skipBlanks(s, stop);
    }
    std::size_t tagStart = i;
    while (i < s.size() && !isBlank(s[i])) ++i;
    g.tag = s.substr(tagStart, i - tagStart);
    if (i < s.size()) ++i; // the one delimiter after the tag
    g.value = s.substr(i);
    return g;
}

std::string_view TakeRecordId(std::string_view s) {
    std::size_t first = s.find('@');
    if (first == std::string_view::npos) return {};
    std::size_t from = first + 1;
    std::size_t second = s.find('@', from);
    if (second == std::string_view::npos) {
        second = s.find(' ', from);
        if (second == std::string_view::npos) second = s.size();
    }
    return text::Trim(s.substr(from, second - from));
}

} // namespace quarnel
