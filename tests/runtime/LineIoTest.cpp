#include "FailingSink.h"
#include "TempDir.h"
#include "runtime/LineReader.h"
#include "runtime/LineWriter.h"
#include "runtime/RuntimeError.h"

#include <gtest/gtest.h>
#include <vector>

using namespace quarnel;

namespace {

std::vector<std::string> readLines(const std::string& bytes) {
    test::TempDir dir;
    test::writeFile(dir.file("in.ged"), bytes);
    LineReader reader(dir.file("in.ged"));
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LineReader, SplitsAtEveryKindOfLineEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"lf", "0 HEAD\n1 CHAR UTF-8\n", {"0 HEAD", "1 CHAR UTF-8"}},
        {"crlf", "0 HEAD\r\n1 CHAR UTF-8\r\n", {"0 HEAD", "1 CHAR UTF-8"}},
        {"lone cr", "0 HEAD\r1 CHAR UTF-8\r", {"0 HEAD", "1 CHAR UTF-8"}},
        {"mixed", "a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"empty lines kept", "a\n\r\n\rb", {"a", "", "", "b"}},
        {"no final line end", "0 TRLR", {"0 TRLR"}},
        {"empty file", "", {}},
        {"bom dropped", "\xEF\xBB\xBF" "0 HEAD\n", {"0 HEAD"}},
        {"bom only at the start", "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}},
        {"utf-8 kept", "1 NAME Jörg /Groß/\n", {"1 NAME Jörg /Groß/"}},
        {"windows-1252 decoded", "1 NAME J\xF6rg /Gro\xDF/ \x80\n", {"1 NAME Jörg /Groß/ €"}},
        {"each line on its own", "2 PLAC K\xF6ln\n2 PLAC Köln\n", {"2 PLAC Köln", "2 PLAC Köln"}},
    };
    for (const auto& c : cases) EXPECT_EQ(readLines(c.bytes), c.lines) << c.name;
}

TEST(LineReader, CrLfSplitAcrossTheBufferStaysOneLineEnd) {
    // The buffer holds 1 MiB: put the CR as its last byte.
    std::string first(1024 * 1024 - 1, 'x');
    Lines lines = readLines(first + "\r\nnext\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "next");
}

TEST(LineReader, ReadsLinesLongerThanItsBuffer) {
    std::string longLine = "1 NOTE " + std::string(3 * 1024 * 1024, 'n');
    EXPECT_EQ(readLines("0 HEAD\n" + longLine + "\n0 TRLR"), (Lines{"0 HEAD", longLine, "0 TRLR"}));
}

TEST(LineReader, CrOnlyFileOfManyLines) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += "1 SEX M\r";
    Lines lines = readLines(bytes);
    ASSERT_EQ(lines.size(), 200000u);
    EXPECT_EQ(lines.back(), "1 SEX M");
}

TEST(LineReader, MissingFileOrFolder) {
    test::TempDir dir;
    auto number = [](const std::string& path) {
        try {
            LineReader reader(path);
        } catch (const RuntimeError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number(dir.file("fehlt.ged")), 53);
    EXPECT_EQ(number(dir.file("fehlt/fehlt.ged")), 76);
}

TEST(LineWriter, EndsLinesWithCrLf) {
    test::FailingSink sink(1000, 61, 7);
    LineWriter writer(sink);
    writer.writeLine("Index#");
    writer.line() += "I1#";
    writer.endLine();
    writer.flush();
    EXPECT_EQ(sink.bytes, "Index#\r\nI1#\r\n");
    EXPECT_EQ(writer.linesWritten(), 2);
}

TEST(LineWriter, FailedFlushCanBeRepeatedWithoutWritingTwice) {
    test::FailingSink sink(10, 70, 7);
    LineWriter writer(sink);
    writer.writeLine("erste");   // 7 bytes
    writer.writeLine("zweite");  // 8 bytes
    try {
        writer.flush();
        FAIL() << "the sink is full after 10 bytes";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 70);
    }
    EXPECT_EQ(writer.linesWritten(), 1);
    sink.budget = 100;
    writer.flush();
    EXPECT_EQ(sink.bytes, "erste\r\nzweite\r\n");
    EXPECT_EQ(writer.linesWritten(), 2);
}
