#include "Text.h"

#include "RuntimeError.h"

#include <cstring>

namespace quarnel::text {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void requireLength(long long n) {
    if (n < 0) throw RuntimeError(err::InvalidCall);
}

void requireStart(long long start) {
    if (start < 1) throw RuntimeError(err::InvalidCall);
}

} // namespace

bool isAscii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    // Eight bytes at a time: the hot path sees mostly ASCII lines.
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) return false;
        p += 8;
        n -= 8;
    }
    while (n--)
        if (static_cast<unsigned char>(*p++) >= 0x80) return false;
    return true;
}

std::size_t Len(std::string_view s) {
    std::size_t count = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++count;
    return count;
}

std::size_t byteOffset(std::string_view s, std::size_t pos) {
    if (pos <= 1) return 0;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            if (chars == pos - 1) return i;
            ++chars;
        }
    }
    return s.size();
}

std::string_view Left(std::string_view s, long long n) {
    requireLength(n);
    return s.substr(0, byteOffset(s, static_cast<std::size_t>(n) + 1));
}

std::string_view Right(std::string_view s, long long n) {
    requireLength(n);
    std::size_t len = Len(s);
    if (static_cast<std::size_t>(n) >= len) return s;
    return s.substr(byteOffset(s, len - static_cast<std::size_t>(n) + 1));
}

std::string_view Mid(std::string_view s, long long start) {
    requireStart(start);
    return s.substr(byteOffset(s, static_cast<std::size_t>(start)));
}

std::string_view Mid(std::string_view s, long long start, long long n) {
    requireStart(start);
    requireLength(n);
    std::string_view rest = s.substr(byteOffset(s, static_cast<std::size_t>(start)));
    return rest.substr(0, byteOffset(rest, static_cast<std::size_t>(n) + 1));
}

std::string_view Trim(std::string_view s) {
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    if (b == e) return {};
    while (e[-1] == ' ') --e;
    return {b, static_cast<std::size_t>(e - b)};
}

std::string_view TrimBlanksAndTabs(std::string_view s) {
    // Most values start and end with a character above the blank.
    if (!s.empty() && static_cast<unsigned char>(s.front()) > ' ' &&
        static_cast<unsigned char>(s.back()) > ' ')
        return s;
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
    return {b, static_cast<std::size_t>(e - b)};
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE except U+00F7 (÷) map to U+00C0..U+00DE.
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            else if (d == 0xBF) { // ÿ U+00FF -> Ÿ U+0178
                out[i] = static_cast<char>(0xC5);
                out[i + 1] = static_cast<char>(0xB8);
            }
            ++i;
        } else if (c == 0xC5 && i + 1 < out.size()) {
            // œ U+0153 -> Œ U+0152, š U+0161 -> Š U+0160, ž U+017E -> Ž U+017D
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (d == 0x93 || d == 0xA1) out[i + 1] = static_cast<char>(d - 1);
            else if (d == 0xBE) out[i + 1] = static_cast<char>(0xBD);
            ++i;
        }
    }
    return out;
}

std::size_t InStr(std::string_view s, std::string_view t, long long start) {
    requireStart(start);
    std::size_t from = byteOffset(s, static_cast<std::size_t>(start));
    if (from > s.size()) return 0;
    std::size_t at = s.find(t, from);
    if (at == std::string_view::npos) return 0;
    return Len(s.substr(0, at)) + 1;
}

} // namespace quarnel::text
