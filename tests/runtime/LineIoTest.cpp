#include "FailingSink.h"
#include "TempDir.h"
#include "runtime/LineReader.h"
#include "runtime/LineWriter.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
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

namespace {

// What a reader handed out up to its end or its error.
struct Reading {
    Lines lines;
    std::string error; // "number description", empty without one
};

// Long lines as their start and length, so that a failure stays readable.
std::string shortened(std::string_view line) {
    if (line.size() <= 40) return std::string(line);
    return std::string(line.substr(0, 20)) + "… (" + std::to_string(line.size()) + " Bytes)";
}

Reading readAll(LineReader& reader) {
    Reading r;
    std::string_view line;
    try {
        while (reader.next(line))
            r.lines.push_back(shortened(line));
    } catch (const RuntimeError& e) {
        r.error = std::to_string(e.number()) + " " + e.description();
    }
    return r;
}

constexpr std::size_t mib = 1u << 20;

} // namespace

// A line of more than the limit ends the reading, unless whoever reads says
// it does not need the line: then its head stands for it, and the rest is
// read past.
TEST(LineReader, HoldsNoLineLongerThanItsLimit) {
    using Check = LineReader::LineCheck;
    const Check all = [](std::string_view) { return true; };
    const Check none = [](std::string_view) { return false; };
    // Needed unless it is level 3.
    const Check levelThree = [](std::string_view head) { return !head.starts_with("3 "); };
    const std::string x(2 * mib, 'x');
    const std::string limitLong = "1 NOTE " + std::string(mib - 7, 'n');
    const std::string head = ("3 _X " + x).substr(0, LineReader::lineHeadSize);
    struct Case {
        const char* name;
        std::string bytes;
        Check needed;
        Lines lines;
        std::string error;
    };
    // Each followed by the file's name: ": „…/in.ged“)".
    const std::string tooLong =
        "7 Nicht genügend Speicher (Zeile 2 der GED-Datei ist länger als 1 MiB";
    const std::vector<Case> cases = {
        {"a needed line over the limit",
         "0 HEAD\n1 NOTE " + x + "\n0 TRLR\n",
         all,
         {"0 HEAD"},
         tooLong},
        {"no check: every line is needed",
         "0 HEAD\n1 NOTE " + x + "\n0 TRLR\n",
         nullptr,
         {"0 HEAD"},
         tooLong},
        {"a line of just the limit",
         "0 HEAD\r\n" + limitLong + "\r\n0 TRLR",
         all,
         {"0 HEAD", limitLong, "0 TRLR"},
         ""},
        {"one byte more", "0 HEAD\n" + limitLong + "n\n0 TRLR", all, {"0 HEAD"}, tooLong},
        {"the last line, without a line end",
         "0 HEAD\n" + limitLong + "n",
         all,
         {"0 HEAD"},
         tooLong},
        {"a line nobody needs: its head",
         "0 HEAD\r\n3 _X " + x + "\r\n0 TRLR\r\n",
         levelThree,
         {"0 HEAD", head, "0 TRLR"},
         ""},
        {"many of them", "3 _X " + x + "\r3 _X " + x + "\n3 _X " + x, none, {head, head, head}, ""},
        {"bytes without any line end",
         std::string(3 * mib, '\0'),
         all,
         {},
         "7 Nicht genügend Speicher (Zeile 1 der GED-Datei ist länger als 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir.file("in.ged"), c.bytes);
        LineReader reader(dir.file("in.ged"));
        reader.setLineLimit(mib);
        if (c.needed) reader.skipUnneeded(c.needed);
        Reading r = readAll(reader);
        Lines expected;
        for (const std::string& line : c.lines)
            expected.push_back(shortened(line));
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(r.error, c.error.empty() ? "" : c.error + ": „" + dir.file("in.ged") + "“)");
    }
}

// The size at open is what the file must still have at its end: a file cut
// short under the reader is an error, after the lines it still had; one that
// grew is read to its new end, and a pipe has no size to compare.
TEST(LineReader, AFileCutShortWhileReadIsAnError) {
    std::string bytes = "0 HEAD\n";
    for (int i = 1; i <= 40000; ++i)
        bytes += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME A /B/\n";
    const std::size_t half = bytes.size() / 2;
    // Followed by the file's name: ": „…/in.ged“)".
    const std::string cutShort =
        "62 Einlesen hinter Dateiende (die GED-Datei wurde während des Lesens gekürzt";
    struct Case {
        const char* name;
        std::string after; // what the file holds once the reader is open
        std::string error;
    };
    const std::vector<Case> cases = {
        {"unchanged", bytes, ""},
        {"cut in half", bytes.substr(0, half), cutShort},
        {"emptied", "", cutShort},
        {"one byte missing", bytes.substr(0, bytes.size() - 1), cutShort},
        {"grown", bytes + "0 TRLR\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir.file("in.ged"), bytes);
        LineReader reader(dir.file("in.ged"));
        test::writeFile(dir.file("in.ged"), c.after); // truncates the open file
        Reading r = readAll(reader);
        test::TempDir other;
        test::writeFile(other.file("as.ged"), c.after);
        LineReader whole(other.file("as.ged"));
        Lines expected = readAll(whole).lines;
        // The last line of a file cut short may be cut too: it is not handed out.
        if (!c.error.empty() && !expected.empty() && !c.after.ends_with('\n')) expected.pop_back();
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(r.error, c.error.empty() ? "" : c.error + ": „" + dir.file("in.ged") + "“)");
    }
}

TEST(LineReader, APipeHasNoSizeToCompare) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes = "0 HEAD\n0 @I1@ INDI\n0 TRLR";
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    LineReader reader("/proc/self/fd/" + std::to_string(ends[0]));
    ::close(ends[0]); // the reader has its own
    Reading r = readAll(reader);
    EXPECT_EQ(r.lines, (Lines{"0 HEAD", "0 @I1@ INDI", "0 TRLR"}));
    EXPECT_EQ(r.error, "");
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

namespace {

// A device that remembers where the bytes of each write came from.
struct WatchingSink : test::FailingSink {
    using FailingSink::FailingSink;
    std::size_t write(std::string_view data) override {
        starts.push_back(data.data());
        return FailingSink::write(data);
    }
    std::vector<const char*> starts;
};

} // namespace

// A long value is handed to the device from where it lies: the line does not
// copy it, and a flush is asked for at once, while the value is still there.
TEST(LineWriter, ALongTextGoesToTheSinkFromWhereItLies) {
    const std::string note(LineWriter::heldFrom + 1000, 'n');
    WatchingSink sink(SIZE_MAX, 61, SIZE_MAX);
    LineWriter writer(sink);
    writer.writeLine("Index#");
    EXPECT_FALSE(writer.wantsFlush());
    writer.line() += "I1#";
    writer.append(note);
    writer.line() += '#';
    writer.endLine();
    EXPECT_TRUE(writer.wantsFlush());
    EXPECT_LT(writer.line().size(), 100u) << "the line holds a copy of the note";
    writer.flush();
    EXPECT_EQ(sink.bytes, "Index#\r\nI1#" + note + "#\r\n");
    EXPECT_NE(std::find(sink.starts.begin(), sink.starts.end(), note.data()), sink.starts.end());
    EXPECT_EQ(writer.linesWritten(), 2);
    EXPECT_FALSE(writer.wantsFlush());
}

// A device that fails before, inside and after the held text: the rest is
// kept as a copy (the text may be gone by the time the flush is repeated),
// the lines through are counted, and a run that ends there keeps whole lines.
TEST(LineWriter, AFailureInALineOfALongTextKeepsTheRestAndWholeLines) {
    const std::string header = "Index#\r\n";
    const std::string original(LineWriter::heldFrom + 5000, 'n');
    const std::string expected = header + "I1#" + original + "#\r\n";
    struct Case {
        const char* name;
        std::size_t budget; // bytes the device takes before it fails
    };
    const Case cases[] = {
        {"in the header", 4},
        {"before the text", header.size() + 2},
        {"inside the text", header.size() + 3 + 5000},
        {"after the text", expected.size() - 1},
    };
    for (const Case& c : cases) {
        for (bool repeated : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (repeated ? ", repeated" : ", given up"));
            std::string note = original;
            test::FailingSink sink(c.budget, 61, 3000);
            LineWriter writer(sink);
            writer.writeLine("Index#");
            writer.line() += "I1#";
            writer.append(note);
            writer.line() += '#';
            writer.endLine();
            EXPECT_THROW(writer.flush(), RuntimeError);
            const bool headerThrough = c.budget >= header.size();
            EXPECT_EQ(writer.linesWritten(), headerThrough ? 1 : 0);
            EXPECT_EQ(writer.tornBytes(), c.budget - (headerThrough ? header.size() : 0));
            note.assign(note.size(), 'x');
            if (repeated) {
                sink.budget = SIZE_MAX;
                writer.flush();
                EXPECT_EQ(sink.bytes, expected);
                EXPECT_EQ(writer.linesWritten(), 2);
            } else {
                writer.flushWholeLines();
                EXPECT_EQ(sink.bytes, headerThrough ? header : "");
            }
        }
    }
}
