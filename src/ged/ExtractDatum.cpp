#include "ExtractDatum.h"

#include "runtime/Text.h"

#include <array>
#include <cstdint>

namespace quarnel {

namespace {

using text::Trim;

constexpr std::array<std::string_view, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 12> replacements = {
    ".01.", ".02.", ".03.", ".04.", ".05.", ".06.", ".07.", ".08.", ".09.", ".10.", ".11.", ".12."};

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Position of the first occurrence of word (upper-case ASCII) in s, in any
// case, or npos. Only ASCII letters change case, so byte positions hold.
std::size_t findNoCase(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return std::string_view::npos;
    const char first = word[0];
    for (std::size_t i = 0, last = s.size() - word.size(); i <= last; ++i) {
        if (upperAscii(s[i]) != first) continue;
        std::size_t k = 1;
        while (k < word.size() && upperAscii(s[i + k]) == word[k]) ++k;
        if (k == word.size()) return i;
    }
    return std::string_view::npos;
}

// Three letters upper-cased and packed like tagKey, for comparing months.
constexpr std::uint32_t packed(char a, char b, char c) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(upperAscii(a))) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(upperAscii(b))) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(upperAscii(c))) << 16;
}

constexpr std::array<std::uint32_t, 12> monthKeys = [] {
    std::array<std::uint32_t, 12> keys{};
    for (std::size_t m = 0; m < 12; ++m) keys[m] = packed(months[m][0], months[m][1], months[m][2]);
    return keys;
}();

// The first month of JAN..DEC, in that order, that stands in s with a blank
// on both sides; -1 when none does.
int firstMonth(std::string_view s) {
    int best = 12;
    for (std::size_t i = 0; i + 5 <= s.size(); ++i) {
        if (s[i] != ' ' || s[i + 4] != ' ') continue;
        std::uint32_t key = packed(s[i + 1], s[i + 2], s[i + 3]);
        for (int m = 0; m < best; ++m)
            if (key == monthKeys[static_cast<std::size_t>(m)]) {
                best = m;
                break;
            }
    }
    return best == 12 ? -1 : best;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The commonest date, "26 MAY 1784" or "3 mar 1850", straight to what the
// rules in normaliseDate make of it: "1784-05-26", "1850-03-03".
bool dayMonthYear(std::string_view v, std::string& result) {
    std::size_t d = v.size() == 11 ? 2 : v.size() == 10 ? 1 : 0; // digits of the day
    if (d == 0 || v[d] != ' ' || v[d + 4] != ' ') return false;
    for (std::size_t i : {std::size_t{0}, d - 1, d + 5, d + 6, d + 7, d + 8})
        if (!isDigit(static_cast<unsigned char>(v[i]))) return false;
    std::uint32_t key = packed(v[d + 1], v[d + 2], v[d + 3]);
    std::size_t m = 0;
    while (m < 12 && monthKeys[m] != key) ++m;
    if (m == 12) return false;
    char out[10] = {v[d + 5], v[d + 6], v[d + 7], v[d + 8], '-', replacements[m][1],
                    replacements[m][2], '-', d == 2 ? v[0] : '0', v[d - 1]};
    result.assign(out, 10);
    return true;
}

constexpr bool isAsciiLetter(char c) { return upperAscii(c) >= 'A' && upperAscii(c) <= 'Z'; }

// True when none of the rules for words applies: no angle bracket, and no
// ASCII letter but in a first word of up to four ("ABT 1844", "27.03.1784").
// A month must have a blank before it and "ABOUT" has five letters, so
// neither can stand in such a date.
bool withoutWords(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && isAsciiLetter(v[i])) ++i;
    if (i > 4) return false;
    for (; i < v.size(); ++i)
        if (isAsciiLetter(v[i]) || v[i] == '<' || v[i] == '>') return false;
    return true;
}

// shape is a pattern of 'd' (digit) and 'x' (any one non-digit character).
template <class Chars> bool hasShape(const Chars& chars, std::string_view shape) {
    if (chars.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (isDigit(static_cast<char32_t>(static_cast<unsigned char>(chars[i]))) != (shape[i] == 'd'))
            return false;
    return true;
}

std::u32string codePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Reorders "MM?YYYY", "D?MM?YYYY" and "DD?MM?YYYY" by their characters.
template <class Chars> void reorderShape(const Chars& c, std::string& v) {
    auto put = [&c](char* out, std::size_t from, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(c[from + i]);
    };
    char out[10];
    if (hasShape(c, "ddxdddd")) {
        put(out, 3, 4);
        out[4] = '-';
        put(out + 5, 0, 2);
        v.assign(out, 7);
    } else if (hasShape(c, "dxddxdddd")) {
        put(out, 5, 4);
        out[4] = '-';
        put(out + 5, 2, 2);
        out[7] = '-';
        out[8] = '0';
        put(out + 9, 0, 1);
        v.assign(out, 10);
    } else if (hasShape(c, "ddxddxdddd")) {
        put(out, 6, 4);
        out[4] = '-';
        put(out + 5, 3, 2);
        out[7] = '-';
        put(out + 8, 0, 2);
        v.assign(out, 10);
    }
}

void reorder(std::string& v) {
    // Only texts of 7, 9 or 10 characters are candidates; a character takes
    // at most four bytes.
    if (v.size() < 7 || v.size() > 40) return;
    // reorderShape reads every character before it assigns to v.
    if (text::isAscii(v)) reorderShape(std::string_view(v), v);
    else reorderShape(codePoints(v), v);
}

} // namespace

void normaliseDate(std::string_view value, std::string& result) {
    std::string_view v = Trim(value);
    if (dayMonthYear(v, result)) return;
    if (withoutWords(v)) {
        result.assign(v);
        reorder(result);
        return;
    }
    if (auto p = findNoCase(v, "ABOUT"); p != std::string_view::npos) v = Trim(v.substr(p + 5));
    if (auto p = v.find('<'); p != std::string_view::npos) v = Trim(v.substr(p + 1));
    if (auto p = v.find('>'); p != std::string_view::npos) v = Trim(v.substr(0, p));
    int month = firstMonth(v);
    if (month < 0) {
        result.assign(v);
    } else {
        // The first occurrence of the abbreviation, which may stand before
        // the blank-delimited one; the character after it is dropped.
        std::size_t p = findNoCase(v, months[static_cast<std::size_t>(month)]);
        std::string_view rest = v.substr(p + 3);
        rest.remove_prefix(std::min(rest.size(), text::byteOffset(rest, 2)));
        std::string_view day = Trim(v.substr(0, p));
        result.clear();
        result.append(day).append(replacements[static_cast<std::size_t>(month)]).append(rest);
    }
    reorder(result);
}

void Extract_Datum(std::string_view GEDString, std::string& TempString) {
    std::string_view date = text::Len(GEDString) > 7 ? text::Mid(GEDString, 8) : std::string_view{};
    normaliseDate(date, TempString);
}

} // namespace quarnel
