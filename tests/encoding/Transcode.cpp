#include "Transcode.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <iconv.h>
#include <map>

namespace quarnel::test {

namespace {

std::string convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv kennt " << from << " -> " << to << " nicht";
        return {};
    }
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << "iconv " << from << " -> " << to << " scheitert bei Byte "
                      << (in.size() - srcLeft) << ", errno " << errno;
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// The next code point of UTF-8 text at i.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> extra);
    while (extra-- > 0)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

} // namespace

std::string iconvFromUtf8(const std::string& utf8, const char* charset) {
    return convert(utf8, charset, "UTF-8");
}

std::string iconvToUtf8(const std::string& bytes, const char* charset) {
    return convert(bytes, "UTF-8", charset);
}

std::string anselFromUtf8(const std::string& utf8) {
    // Z39.47: diaeresis E8, acute E2, ring above EA, ogonek (right hook) F1;
    // Ł A1, ł B1, ø B2, Ø A2; ß CF (GEDCOM).
    // clang-format off
    static const std::map<char32_t, std::string> letters = {
        {U'ä', "\xE8" "a"}, {U'ö', "\xE8" "o"}, {U'ü', "\xE8" "u"}, {U'Ä', "\xE8" "A"},
        {U'Ö', "\xE8" "O"}, {U'Ü', "\xE8" "U"}, {U'é', "\xE2" "e"}, {U'ó', "\xE2" "o"},
        {U'ź', "\xE2" "z"}, {U'å', "\xEA" "a"}, {U'Å', "\xEA" "A"}, {U'ę', "\xF1" "e"},
        {U'ß', "\xCF"},     {U'ø', "\xB2"},     {U'Ø', "\xA2"},     {U'Ł', "\xA1"},
        {U'ł', "\xB1"},
    };
    // clang-format on
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        auto it = letters.find(cp);
        if (it == letters.end())
            ADD_FAILURE() << "kein ANSEL für U+" << std::hex << unsigned(cp);
        else
            out += it->second;
    }
    return out;
}

} // namespace quarnel::test
