#include "ExtractDatum.h"

#include "runtime/Text.h"

#include <array>

namespace quarnel {

namespace {

using text::Trim;

struct Month {
    std::string_view pattern; // with a blank on both sides
    std::string_view replacement;
};

constexpr std::array<Month, 12> months = {{
    {" JAN ", ".01."}, {" FEB ", ".02."}, {" MAR ", ".03."}, {" APR ", ".04."},
    {" MAY ", ".05."}, {" JUN ", ".06."}, {" JUL ", ".07."}, {" AUG ", ".08."},
    {" SEP ", ".09."}, {" OCT ", ".10."}, {" NOV ", ".11."}, {" DEC ", ".12."},
}};

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Step 6. shape is a pattern of 'd' (digit) and 'x' (non-digit).
bool hasShape(const std::u32string& chars, std::string_view shape) {
    if (chars.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (isDigit(chars[i]) != (shape[i] == 'd')) return false;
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

void reorder(std::string& v) {
    // Only texts of 7, 9 or 10 characters are candidates; their UTF-8 form
    // is at most four bytes a character.
    if (v.size() < 7 || v.size() > 40) return;
    std::u32string c = codePoints(v);
    auto digits = [&c](std::size_t from, std::size_t n) {
        std::string s;
        for (std::size_t i = from; i < from + n; ++i) s.push_back(static_cast<char>(c[i]));
        return s;
    };
    if (hasShape(c, "ddxdddd")) {
        v = digits(3, 4) + "-" + digits(0, 2);
    } else if (hasShape(c, "dxddxdddd")) {
        v = digits(5, 4) + "-" + digits(2, 2) + "-0" + digits(0, 1);
    } else if (hasShape(c, "ddxddxdddd")) {
        v = digits(6, 4) + "-" + digits(3, 2) + "-" + digits(0, 2);
    }
}

} // namespace

void normaliseDate(std::string_view value, std::string& result) {
    std::string_view v = Trim(value);
    // The searches below look for ASCII words; ASCII upper-casing keeps every
    // byte in place, so a position found in `upper` holds in v.
    std::string upper = text::Upper(v);
    if (auto p = upper.find("ABOUT"); p != std::string::npos) {
        v = Trim(v.substr(p + 5));
        upper = text::Upper(v);
    }
    if (auto p = v.find('<'); p != std::string_view::npos) {
        v = Trim(v.substr(p + 1));
        upper = text::Upper(v);
    }
    if (auto p = v.find('>'); p != std::string_view::npos) {
        v = Trim(v.substr(0, p));
        upper = text::Upper(v);
    }
    result.assign(v);
    for (const Month& m : months) {
        if (upper.find(m.pattern) == std::string::npos) continue;
        // The first occurrence of the abbreviation, which may stand before
        // the blank-delimited one; the character after it is dropped.
        std::size_t p = upper.find(m.pattern.substr(1, 3));
        std::string_view day = Trim(v.substr(0, p));
        std::string_view rest = v.substr(p + 3);
        rest.remove_prefix(std::min(rest.size(), text::byteOffset(rest, 2)));
        std::string joined;
        joined.reserve(day.size() + 4 + rest.size());
        joined.append(day).append(m.replacement).append(rest);
        result = std::move(joined);
        break;
    }
    reorder(result);
}

void Extract_Datum(std::string_view GEDString, std::string& TempString) {
    std::string_view date = text::Len(GEDString) > 7 ? text::Mid(GEDString, 8) : std::string_view{};
    normaliseDate(date, TempString);
}

} // namespace quarnel
