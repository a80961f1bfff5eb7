#include "runtime/Unicode.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <string>

namespace quarnel {
namespace {

// One row per kind of input, each with the code points the one decoder must
// give: a whole character as it is, and U+FFFD once for each maximal part of
// a bad sequence that could have begun a character (Unicode, chapter 3,
// "U+FFFD substitution of maximal subparts").
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

constexpr char32_t R = replacementCharacter;

const DecodeCase decodeCases[] = {
    {"Empty", "", U""},
    {"Ascii", "Karl Meier", U"Karl Meier"},
    {"NulAndControls", std::string("a\0\x7F", 3), std::u32string(U"a\0\x7F", 3)},
    {"TwoBytes", "\xC3\xBC\xDF\xBF", U"\u00FC\u07FF"},
    {"ThreeBytes", "\xE0\xA0\x80\xE4\xB8\x80\xEF\xBF\xBD", U"\u0800\u4E00\uFFFD"},
    {"FourBytes", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
     U"\U00010000\U0001F600\U0010FFFF"},
    {"ByteOrderMarkIsAText", "\xEF\xBB\xBFx", U"\uFEFFx"},
    // Overlong forms: C0 and C1 never begin a character; E0 and F0 refuse a
    // second byte that would make the value fit a shorter form.
    {"OverlongSlashTwoBytes", "\xC0\xAF", {R, R}},
    {"OverlongNulTwoBytes", "\xC1\x80", {R, R}},
    {"OverlongThreeBytes", "\xE0\x80\xAF", {R, R, R}},
    {"OverlongFourBytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
    // Surrogates encoded in UTF-8: ED refuses A0..BF as second byte.
    {"LoneHighSurrogate", "\xED\xA0\x80", {R, R, R}},
    {"LoneLowSurrogate", "a\xED\xBF\xBF" "b", {U'a', R, R, R, U'b'}},
    {"PairEncodedSeparately", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", U"\uD7FF"},
    // Beyond U+10FFFF and the bytes that never occur.
    {"AboveLastCodePoint", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"BytesF5ToFF", "\xF5\xF8\xFB\xFC\xFE\xFF", {R, R, R, R, R, R}},
    {"F5WithContinuations", "\xF5\x80\x80\x80", {R, R, R, R}},
    // Truncated sequences: the well-formed start is one replacement, and the
    // letter after it survives.
    {"TruncatedTwoOfTwo", "\xC3" "x", {R, U'x'}},
    {"TruncatedTwoOfThree", "\xE4\xB8" "x", {R, U'x'}},
    {"TruncatedThreeOfFour", "\xF0\x9F\x98" "x", {R, U'x'}},
    {"TruncatedAtTheEnd", "ab\xF0\x9F", {U'a', U'b', R}},
    {"TruncatedThenWhole", "\xE4\xB8\xC3\xBC", {R, U'\u00FC'}},
    {"StrayContinuationBytes", "\x80\xBF" "a\x80", {R, R, U'a', R}},
    {"LatinOneByteAmidUtf8", "M\xFCller \xC3\xBC", {U'M', R, U'l', U'l', U'e', U'r', U' ', U'\u00FC'}},
};

std::string utf8Of(const std::u32string& cps) {
    std::string out;
    for (char32_t c : cps)
        appendUtf8(out, c);
    return out;
}

std::u16string utf16Of(const std::u32string& cps) {
    std::u16string out;
    for (char32_t c : cps) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

class Decoder : public testing::TestWithParam<DecodeCase> {};

// Every entry of the module gives the same text for the same bytes: the
// code points, the UTF-8 with replacements, the UTF-16, the validity check.
TEST_P(Decoder, GivesOneReplacementPerMaximalBadPart) {
    const DecodeCase& c = GetParam();
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const auto* end = p + c.bytes.size();
    std::u32string got;
    while (p < end)
        got.push_back(nextCodePoint(p, end));
    EXPECT_EQ(got, c.expected);

    std::string replaced;
    appendUtf8Replacing(replaced, c.bytes);
    EXPECT_EQ(replaced, utf8Of(c.expected));

    std::u16string units = u"left over";
    utf8ToUtf16(c.bytes, units);
    EXPECT_EQ(units, utf16Of(c.expected));
    EXPECT_EQ(utf16ToUtf8(units), utf8Of(c.expected));

    // Well-formed exactly when nothing was replaced.
    EXPECT_EQ(isValidUtf8(c.bytes), replaced == c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Decoder, testing::ValuesIn(decodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ASCII path eight bytes at a time ends at any byte above 0x7F, at any
// position in the word.
TEST(Decoder, AsciiRunsOfEveryLengthAroundALetter) {
    for (std::size_t before = 0; before < 20; ++before) {
        std::string bytes = std::string(before, 'a') + "\xE4\xB8\x80" + std::string(9, 'b') + "\xFF";
        std::u16string units;
        utf8ToUtf16(bytes, units);
        EXPECT_EQ(units, std::u16string(before, u'a') + u"\u4E00" + std::u16string(9, u'b') + u"\uFFFD")
            << before;
    }
}

TEST(Encoder, WritesEveryLengthAndLoneSurrogatesBecomeReplacements) {
    struct Case {
        char32_t cp;
        const char* utf8;
    } cases[] = {{0x41, "A"},
                 {0x7F, "\x7F"},
                 {0x80, "\xC2\x80"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"},
                 {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const Case& c : cases) {
        char bytes[maxUtf8Bytes];
        EXPECT_EQ(std::string(bytes, putUtf8(bytes, c.cp)), c.utf8) << std::hex << static_cast<std::uint32_t>(c.cp);
    }
    EXPECT_EQ(utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xD83D, u'x', 0xDE00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A cut by units keeps a whole pair or none of it, in both forms of a text.
TEST(Cut, NeverSplitsACharacterOrAPair) {
    struct Case {
        const char* name;
        std::string utf8;
        std::size_t maxUnits;
        std::size_t keptUnits;
        std::size_t keptBytes;
    } cases[] = {
        {"short enough", "abc", 5, 3, 3},
        {"exactly", "abc", 3, 3, 3},
        {"plain cut", "abcdef", 4, 4, 4},
        {"before a pair", "ab\xF0\x9F\x98\x80", 3, 2, 2},
        {"after a pair", "ab\xF0\x9F\x98\x80" "c", 4, 4, 6},
        {"three-byte letters", "\xE4\xB8\x80\xE4\xB8\x80", 1, 1, 3},
        {"nothing", "\xF0\x9F\x98\x80", 1, 0, 0},
        {"zero units", "abc", 0, 0, 0},
        {"bad bytes are one unit each", "\xC0\xAF" "a", 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string units;
        utf8ToUtf16(c.utf8, units);
        EXPECT_EQ(cutUnits(units, c.maxUnits), c.keptUnits);
        EXPECT_EQ(utf8PrefixOfUnits(c.utf8, c.maxUnits), c.keptBytes);
    }
}

} // namespace
} // namespace quarnel
