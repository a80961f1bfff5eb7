#include "HtmlText.h"

#include <array>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quarnel {

namespace {

constexpr std::size_t npos = std::string_view::npos;

#ifdef __SSE2__
// A bit for each of the sixteen bytes at p that is a "<" or "&".
unsigned markupIn(const char* p) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')))));
}
#endif

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool isAsciiLetter(char c) {
    return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct Tag {
    std::string_view name;
    bool breaksLine;
};

constexpr std::array<Tag, 11> tags = {{
    {"p", true},
    {"br", true},
    {"div", true},
    {"span", false},
    {"b", false},
    {"i", false},
    {"u", false},
    {"em", false},
    {"strong", false},
    {"font", false},
    {"a", false},
}};

const Tag* knownTag(std::string_view name) {
    for (const Tag& tag : tags) {
        if (tag.name.size() != name.size()) continue;
        std::size_t i = 0;
        while (i < name.size() && lowerAscii(name[i]) == tag.name[i])
            ++i;
        if (i == name.size()) return &tag;
    }
    return nullptr;
}

// The length of the tag of the list that starts with the "<" at text[at],
// 0 when none does; `breaks` tells whether it parts lines. Quoted
// attribute values may hold a ">".
std::size_t tagLength(std::string_view text, std::size_t at, bool& breaks) {
    std::size_t k = at + 1;
    if (k < text.size() && text[k] == '/') ++k;
    std::size_t nameStart = k;
    while (k < text.size() && isAsciiLetter(text[k]))
        ++k;
    const Tag* tag = knownTag(text.substr(nameStart, k - nameStart));
    if (!tag || k == text.size() || !(text[k] == '>' || text[k] == '/' || isSpace(text[k])))
        return 0;
    for (char quote = 0; k < text.size(); ++k) {
        char c = text[k];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            breaks = tag->breaksLine;
            return k + 1 - at;
        } else if (c == '<') {
            return 0; // a "<" of its own before any ">": no tag
        }
    }
    return 0;
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character of "&#228;" or "&#xE4;" (digits after "&#"), 0 for a
// number that is no character one may write.
std::uint32_t characterNumber(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && lowerAscii(digits[0]) == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.size() > 8) return 0;
    std::uint32_t c = 0;
    for (char d : digits) {
        char l = lowerAscii(d);
        int v = d >= '0' && d <= '9'                 ? d - '0'
                : base == 16 && l >= 'a' && l <= 'f' ? l - 'a' + 10
                                                     : -1;
        if (v < 0) return 0;
        c = c * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(v);
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    // Control characters other than tab would break a cell.
    if (c < 0x20 && c != '\t') return 0;
    return c;
}

struct Entity {
    std::string_view name;
    std::string_view text;
};

constexpr std::array<Entity, 6> entities = {{
    {"nbsp", " "},
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
}};

// The length of the entity at the "&" at text[at], its character appended
// to out; 0, with out as it was, when none stands there.
std::size_t entityLength(std::string_view text, std::size_t at, std::string& out) {
    // The longest entity, "&#x10FFFF;", has ten characters: a ";" further
    // on ends no entity of this "&".
    std::size_t semicolon = text.substr(0, at + 12).find(';', at + 1);
    if (semicolon == npos) return 0;
    std::string_view name = text.substr(at + 1, semicolon - at - 1);
    std::size_t length = semicolon + 1 - at;
    if (name.starts_with('#')) {
        std::uint32_t c = characterNumber(name.substr(1));
        if (c == 0) return 0;
        appendUtf8(out, c);
        return length;
    }
    for (const Entity& e : entities)
        if (e.name == name) return out.append(e.text), length;
    return 0;
}

// A break leaves one blank between words: none after a blank already
// written, none at the start (the end is cut once the text is done).
void breakLine(std::string& out) {
    if (!out.empty() && out.back() != ' ') out += ' ';
}

// Where the next "<" or "&" at or after `from` stands, text.size() if none;
// sixteen bytes at a time, like mayHoldMarkup.
std::size_t nextMarkup(std::string_view text, std::size_t from) {
    std::size_t k = from;
#ifdef __SSE2__
    for (; k + 16 <= text.size(); k += 16)
        if (unsigned bits = markupIn(text.data() + k))
            return k + static_cast<std::size_t>(__builtin_ctz(bits));
#endif
    while (k < text.size() && text[k] != '<' && text[k] != '&')
        ++k;
    return k;
}

} // namespace

// Sixteen bytes are looked at at once, the last sixteen of a longer text
// again: every note and source is.
bool mayHoldMarkup(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
#ifdef __SSE2__
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 <= n; i += 16)
            if (markupIn(p + i)) return true;
        return markupIn(p + n - 16) != 0;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '<' || p[i] == '&') return true;
    return false;
}

bool htmlToText(std::string_view text, std::string& out) {
    std::string& plain = out;
    plain.clear();
    plain.reserve(text.size());
    bool changed = false;
    bool brokeLast = false; // the text written last ends in a break
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        std::size_t n = 0;
        bool breaks = false;
        if (c == '<' && (n = tagLength(text, i, breaks))) {
            if (breaks) {
                breakLine(plain);
                brokeLast = true;
            }
        } else if (c == '&' && (n = entityLength(text, i, plain))) {
            brokeLast = false;
        } else {
            // The text up to the next markup as it stands; a blank after a
            // break is the break's.
            std::size_t end = nextMarkup(text, i + 1);
            if (brokeLast)
                while (i < end && text[i] == ' ')
                    ++i;
            plain.append(text.substr(i, end - i));
            brokeLast = false;
            i = end;
            continue;
        }
        changed = true;
        i += n;
    }
    if (!changed) return false;
    if (brokeLast && !plain.empty() && plain.back() == ' ') plain.pop_back();
    return true;
}

} // namespace quarnel
