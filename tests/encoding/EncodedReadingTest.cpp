// The line reader on input that is not UTF-8: UTF-16 transcoded before the
// lines are split, its pieces joined across reads, and malformed bytes.

#include "TempDir.h"
#include "Transcode.h"
#include "runtime/LineReader.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace quarnel;
using namespace quarnel::test;

namespace {

using Lines = std::vector<std::string>;

Lines readLines(const std::string& bytes, std::optional<InputEncoding> chosen = std::nullopt) {
    TempDir dir;
    writeFile(dir.file("in.ged"), bytes);
    LineReader reader(dir.file("in.ged"), chosen);
    Lines lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    return lines;
}

Lines split(const std::string& text) {
    Lines lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

// A big text with umlauts, characters beyond U+FFFF and lines of every length,
// so that reads end at every kind of place.
std::string manyLines() {
    std::string text = "0 HEAD\n";
    const char* values[] = {"Köln", "Łódź 𝔊 und 𝔈", "", "ASCII only", "Grønhøj", "ǘ ℓ ∆ 😀"};
    for (int i = 0; i < 120000; ++i)
        text +=
            "2 PLAC " + std::to_string(i) + " " + values[i % 6] + std::string(i % 13, 'x') + "\n";
    return text;
}

} // namespace

TEST(EncodedReading, BigUtf16FilesReadLikeTheirUtf8) {
    const std::string text = manyLines();
    ASSERT_GT(text.size(), 3u << 20); // several buffers full
    const Lines expected = split(text);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"le with mark", "\xFF\xFE" + iconvFromUtf8(text, "UTF-16LE")},
        {"be with mark", "\xFE\xFF" + iconvFromUtf8(text, "UTF-16BE")},
        {"le without mark", iconvFromUtf8(text, "UTF-16LE")},
        {"be without mark", iconvFromUtf8(text, "UTF-16BE")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readLines(c.bytes), expected) << c.name;
}

TEST(EncodedReading, SurrogatePairAcrossTheFirstRead) {
    // The reader takes 1 MiB at a time: put the pair's two halves on both
    // sides of that boundary, and a line end right after.
    const std::size_t boundary = 1 << 20;
    std::string bytes = "\xFF\xFE" + iconvFromUtf8("0 HEAD\n1 NOTE ", "UTF-16LE");
    std::string filler = iconvFromUtf8("x", "UTF-16LE");
    while (bytes.size() < boundary - 2)
        bytes += filler;
    ASSERT_EQ(bytes.size(), boundary - 2);
    bytes += iconvFromUtf8("😀\n0 TRLR", "UTF-16LE");
    Lines lines = readLines(bytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), "x😀");
    EXPECT_EQ(lines[2], "0 TRLR");
}

TEST(EncodedReading, Utf16LineEndsAreCharactersNotBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        // U+010A is 0A 01 in UTF-16 LE, U+0D0A is 0A 0D in BE, U+0A0D is
        // 0D 0A in LE: none of them ends a line.
        {"0A byte in le", iconvFromUtf8("1 NAME Ċ\n0 TRLR", "UTF-16LE"), {"1 NAME Ċ", "0 TRLR"}},
        {"0A 0D bytes in be",
         "\xFE\xFF" + iconvFromUtf8("1 NAME \u0D0A\r\n0 TRLR", "UTF-16BE"),
         {"1 NAME \u0D0A", "0 TRLR"}},
        {"0D 0A bytes in le",
         iconvFromUtf8("1 NAME \u0A0D\r0 TRLR", "UTF-16LE"),
         {"1 NAME \u0A0D", "0 TRLR"}},
        {"odd last byte dropped",
         iconvFromUtf8("0 HEAD\n0 TRLR", "UTF-16LE") + "\x0A",
         {"0 HEAD", "0 TRLR"}},
        {"high surrogate at the end",
         iconvFromUtf8("0 HEAD\n1 NOTE a", "UTF-16LE") + "\x3D\xD8",
         {"0 HEAD", "1 NOTE a\uFFFD"}},
        {"high surrogate before a line end",
         iconvFromUtf8("0 HEAD\n1 NOTE a", "UTF-16LE") + "\x3D\xD8" +
             iconvFromUtf8("\nb", "UTF-16LE"),
         {"0 HEAD", "1 NOTE a\uFFFD", "b"}},
        {"low surrogate alone",
         iconvFromUtf8("0 HEAD\n1 NOTE a", "UTF-16LE") + std::string("\x00\xDC", 2),
         {"0 HEAD", "1 NOTE a\uFFFD"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readLines(c.bytes), c.lines) << c.name;
}

TEST(EncodedReading, DeclaredUtf8ReplacesEachBrokenSequence) {
    struct Case {
        const char* name;
        std::string value;
        std::string decoded;
    };
    const Case cases[] = {
        {"windows-1252 byte", "K\xF6ln", "K\uFFFDln"},
        {"cut at the line end", "K\xC3", "K\uFFFD"},
        {"cut before ascii", "\xE2\x82x", "\uFFFDx"},
        {"overlong", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"stray continuation", "a\x80z", "a\uFFFDz"},
        {"valid stays", "Łódź 😀", "Łódź 😀"},
    };
    for (const auto& c : cases) {
        Lines lines = readLines("0 HEAD\n1 CHAR UTF-8\n2 PLAC " + c.value + "\n");
        ASSERT_EQ(lines.size(), 3u) << c.name;
        EXPECT_EQ(lines[2], "2 PLAC " + c.decoded) << c.name;
    }
}

TEST(EncodedReading, EachSingleByteSetDecodesItsLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<InputEncoding> chosen;
        std::string line;
    };
    using enum InputEncoding;
    const Case cases[] = {
        {"ansi", "1 CHAR ANSI\n2 PLAC K\xF6ln \x80", {}, "2 PLAC Köln €"},
        {"latin1 read as windows-1252", "1 CHAR LATIN1\n2 PLAC K\xF6ln \x80", {}, "2 PLAC Köln €"},
        {"ibmpc", "1 CHAR IBMPC\n2 PLAC K\x94ln \x9B", {}, "2 PLAC Köln ø"},
        {"cp437 chosen", "1 CHAR IBMPC\n2 PLAC K\x94ln \x9B", Cp437, "2 PLAC Köln ¢"},
        {"macintosh", "1 CHAR MACINTOSH\n2 PLAC K\x9Aln \xA7", {}, "2 PLAC Köln ß"},
        {"ansel", "1 CHAR ANSEL\n2 PLAC K\xE8oln", {}, "2 PLAC Köln"},
        {"ascii with a stray utf-8 line", "1 CHAR ASCII\n2 PLAC K\xF6ln", {}, "2 PLAC Köln"},
        {"no header, windows-1252 line", "0 HEAD\n2 PLAC K\xF6ln", {}, "2 PLAC Köln"},
        {"utf-8 chosen over ansi", "1 CHAR ANSI\n2 PLAC K\xC3\xB6ln", Utf8, "2 PLAC Köln"},
    };
    for (const auto& c : cases) {
        Lines lines = readLines(c.bytes, c.chosen);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[1], c.line) << c.name;
    }
}

TEST(EncodedReading, ReportsTheEncodingBeforeTheFirstLine) {
    test::TempDir dir;
    writeFile(dir.file("in.ged"), "0 HEAD\n1 CHAR ANSEL\n0 TRLR\n");
    LineReader reader(dir.file("in.ged"));
    EXPECT_EQ(reader.encoding().encoding, InputEncoding::Ansel);
    std::string_view line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "0 HEAD");
}
