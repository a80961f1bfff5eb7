#include "GedLine.h"

#include "runtime/Text.h"

#include <cstring>

namespace quarnel {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p)) ++p;
    return p;
}

std::string_view between(const char* from, const char* to) {
    return {from, static_cast<std::size_t>(to - from)};
}

// Most lines read "L TAG value" with a one-digit level and a four-letter tag:
// those take this path, the rest the general one below.
bool parseCommonLine(std::string_view s, GedLine& g) {
    if (s.size() < 6 || s[0] < '0' || s[0] > '9' || s[1] != ' ' || (s.size() > 6 && s[6] != ' '))
        return false;
    std::uint32_t w;
    std::memcpy(&w, s.data() + 2, 4);
    // Neither a blank, a tab nor an @ among the four tag characters.
    auto hasByte = [w](std::uint32_t b) {
        std::uint32_t x = w ^ (0x01010101u * b);
        return ((x - 0x01010101u) & ~x & 0x80808080u) != 0;
    };
    if (hasByte(' ') || hasByte('\t') || hasByte('@')) return false;
    g.level = s.substr(0, 1);
    g.tag = s.substr(2, 4);
    g.key = tagKeyOf(g.tag.data(), 4);
    g.value = s.size() > 7 ? s.substr(7) : std::string_view{};
    return true;
}

} // namespace

GedLine parseGedLine(std::string_view s) {
    GedLine g;
    if (parseCommonLine(s, g)) return g;
    const char* p = s.data();
    const char* end = p + s.size();
    p = skipBlanks(p, end);
    const char* levelStart = p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
    // A level must be followed by a blank or end the line.
    if (p == levelStart || (p < end && !isBlank(*p))) return g;
    g.level = between(levelStart, p);
    p = skipBlanks(p, end);
    if (p < end && *p == '@') {
        const char* close = static_cast<const char*>(std::memchr(p + 1, '@', static_cast<std::size_t>(end - p - 1)));
        const char* stop = close ? close + 1 : p;
        if (!close)
            while (stop < end && !isBlank(*stop)) ++stop;
        g.xref = between(p, stop);
        p = skipBlanks(stop, end);
    }
    const char* tagStart = p;
    while (p < end && !isBlank(*p)) ++p;
    g.tag = between(tagStart, p);
    g.key = tagKeyOf(g.tag.data(), g.tag.size());
    if (p < end) ++p; // the one delimiter after the tag
    g.value = between(p, end);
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
