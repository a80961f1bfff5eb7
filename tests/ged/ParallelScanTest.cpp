#include "ged/ParallelScan.h"

#include "CollectedRecords.h"
#include "TempDir.h"
#include "ged/FieldSelection.h"
#include "runtime/LineReader.h"
#include "runtime/NumberFormat.h"
#include "runtime/RuntimeError.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace quarnel;
using quarnel::test::TempDir;
using quarnel::test::writeFile;

namespace {

using Collected = test::CollectedRecords;

// One scanner fed line by line: what the blocks must add up to.
Collected scanLineByLine(const std::string& path, bool withNotes) {
    Collected c;
    RecordScanner scanner(c, withNotes);
    LineReader reader(path);
    std::string_view line;
    while (reader.next(line)) scanner.line(line);
    scanner.finish();
    return c;
}

Collected scanInBlocks(const std::string& path, bool withNotes, std::size_t blockSize,
                       unsigned workers) {
    Collected c;
    LineReader reader(path);
    std::int32_t count = scanRecords(reader, c, withNotes, nullptr, blockSize, workers);
    EXPECT_EQ(count, static_cast<std::int32_t>(c.records.size()));
    return c;
}

void expectSameScan(const std::string& bytes) {
    TempDir dir;
    writeFile(dir.file("f.ged"), bytes);
    // Blocks of one record each, of a few, and of the program's size; and
    // without any worker thread, as where none can be started.
    struct Way {
        bool withNotes;
        std::size_t blockSize;
        unsigned workers;
    };
    for (auto [withNotes, blockSize, workers] :
         {Way{true, 1, coreCount()}, Way{false, 300, coreCount()},
          Way{true, defaultBlockSize, coreCount()}, Way{true, 300, 0}}) {
        SCOPED_TRACE(testing::Message() << "block size " << blockSize << ", workers " << workers);
        Collected expected = scanLineByLine(dir.file("f.ged"), withNotes);
        Collected got = scanInBlocks(dir.file("f.ged"), withNotes, blockSize, workers);
        EXPECT_EQ(got.starts, expected.starts);
        EXPECT_EQ(got.recordsBeforeStart, 0u);
        ASSERT_EQ(got.records.size(), expected.records.size());
        for (std::size_t i = 0; i < got.records.size(); ++i)
            ASSERT_EQ(got.records[i], expected.records[i]) << "record " << i + 1;
        EXPECT_EQ(got.numbers, expected.numbers);
        EXPECT_EQ(got.lasts, expected.lasts);
    }
}

// Individuals of every shape that matters where blocks are cut: all three
// line ends, levels that only look like 0, lines of level 0 that end an
// individual without starting one, and Windows-1252 bytes among UTF-8.
std::string mixedFile(int individuals) {
    const char* ends[] = {"\n", "\r\n", "\r"};
    std::string s = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= individuals; ++i) {
        std::string e = ends[i % 3];
        std::string n = std::to_string(i);
        s += "0 @I" + n + "@ INDI" + e + "1 NAME Jörg" + n + " /Mäder/" + e;
        s += "01 NAME zählt nicht" + e + "1 BIRT" + e + "2 DATE " + n + " MAY 1801" + e;
        s += "2 PLAC K\xF6ln" + e + "1 NOTE Teil " + n + e + "2 CONC  weiter" + e;
        s += "2 CONT Zeile" + e;
        if (i % 7 == 0) s += "0" + e + "1 OCCU gehört zu niemandem" + e;
        if (i % 11 == 0) s += "  0 @F" + n + "@ FAM" + e + "1 DEAT" + e;
        if (i % 13 == 0) s += "0\t@S" + n + "@ SOUR" + e + "1 SEX M" + e;
        s += "1 SEX " + std::string(i % 2 ? "F" : "M") + e;
    }
    return s + "0 TRLR";
}

} // namespace

TEST(ParallelScan, GivesWhatOneScannerLineByLineGives) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"no individual", "0 HEAD\n1 SOUR x\n0 TRLR\n"},
        {"one individual without line end", "0 @I1@ INDI\n1 NAME A /B/"},
        {"a few individuals", mixedFile(5)},
        {"thousands of individuals over many blocks", mixedFile(6000)},
        {"UTF-16 with a byte-order mark", [] {
             std::string utf8 = "\xEF\xBB\xBF" "0 HEAD\r\n";
             for (int i = 1; i <= 3000; ++i)
                 utf8 += "0 @I" + std::to_string(i) + "@ INDI\r\n1 NAME Jörg /Maß/\r\n1 SEX F\r\n";
             std::string utf16 = "\xFF\xFE";
             for (std::size_t i = 3; i < utf8.size();) { // two-byte letters and ASCII only
                 unsigned c = static_cast<unsigned char>(utf8[i]);
                 unsigned cp = c < 0x80 ? c : ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
                 i += c < 0x80 ? 1 : 2;
                 utf16 += static_cast<char>(cp & 0xFF);
                 utf16 += static_cast<char>(cp >> 8);
             }
             return utf16;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameScan(c.bytes);
    }
}

// An individual whose text holds no level-0 line for longer than a block
// may be: the rest of the file is read line by line, and nothing changes.
TEST(ParallelScan, ABlockOfSomeMegabytesStaysUntilItsRecordsAreHandedOn) {
    // One record makes a block far larger than the others, whose memory is
    // given back after it: its records refer to it until then.
    std::string bytes = mixedFile(50);
    bytes += "\n0 @I9999@ INDI\n1 NAME Lang /Satz/\n1 NOTE Anfang\n";
    std::string conc = "2 CONC " + std::string(100, 'x') + "\n";
    while (bytes.size() < (3u << 20)) bytes += conc;
    bytes += "1 OCCU Schreiber\n" + mixedFile(50);
    expectSameScan(bytes);
}

TEST(ParallelScan, ARecordLongerThanAnyBlockIsScannedWhole) {
    std::string bytes = mixedFile(500);
    bytes += "\n0 @I9999@ INDI\n1 NOTE Anfang\n";
    std::string conc = "2 CONC " + std::string(100, 'x') + "\n";
    while (bytes.size() < LineReader::maxBlock + (2u << 20)) bytes += conc;
    bytes += "1 SEX M\n" + mixedFile(500);
    expectSameScan(bytes);
}

// Lines of more than a block that nobody needs (level 3, an unknown tag) are
// read past, their heads still closing what they close; a long note is kept.
TEST(ParallelScan, LongLinesNobodyNeedsAreReadPastWithTheSameRecords) {
    const std::string longValue(LineReader::maxBlock + (1u << 20), 'w');
    std::string bytes = mixedFile(50);
    bytes += "\n0 @I9001@ INDI\n1 BIRT\n3 _X " + longValue + "\n2 DATE 1 JAN 1900\n";
    bytes += "0 @I9002@ INDI\n1 BIRT\n1 _UID " + longValue + "\n2 DATE 2 FEB 1900\n";
    bytes += "0 @I9003@ INDI\n1 NOTE " + longValue + "\n2 CONC Ende\n" + mixedFile(50);
    expectSameScan(bytes);
}

namespace {

std::uint64_t linesIn(const std::string& bytes) {
    TempDir dir;
    writeFile(dir.file("f.ged"), bytes);
    LineReader reader(dir.file("f.ged"));
    std::string_view line;
    std::uint64_t n = 0;
    while (reader.next(line))
        ++n;
    return n;
}

} // namespace

// The number a too long line is named by counts the lines of the blocks
// before it; the records before it are handed on.
TEST(ParallelScan, ALineOverTheLimitIsNamedByItsNumberInTheFile) {
    const std::string before = mixedFile(500);
    const std::string bytes = before + "\n0 @I9999@ INDI\n1 NOTE " +
                              std::string(LineReader::maxBlock + (1u << 20), 'n') + "\n0 TRLR\n";
    TempDir dir;
    writeFile(dir.file("f.ged"), bytes);
    LineReader reader(dir.file("f.ged"));
    reader.setLineLimit(LineReader::maxBlock);
    Collected c;
    std::string error;
    try {
        scanRecords(reader, c, true);
    } catch (const RuntimeError& e) {
        error = e.description();
    }
    EXPECT_EQ(error, "Nicht genügend Speicher (Zeile " +
                         formatGrouped(static_cast<std::int64_t>(linesIn(before) + 2)) +
                         " der GED-Datei ist länger als 16 MiB: „" + dir.file("f.ged") + "“)");
    EXPECT_EQ(c.records.size(), 500u);
}

// A file cut short before it is read: the records of the blocks read before
// its new end are handed on, in order, then the error.
TEST(ParallelScan, AFileCutShortKeepsTheRecordsBeforeTheCut) {
    const std::string bytes = mixedFile(3000);
    const std::string half = bytes.substr(0, bytes.size() / 2);
    TempDir dir;
    writeFile(dir.file("f.ged"), bytes);
    writeFile(dir.file("whole.ged"), bytes);
    Collected expected = scanLineByLine(dir.file("whole.ged"), true);
    for (unsigned workers : {0u, coreCount()}) {
        SCOPED_TRACE(workers);
        writeFile(dir.file("f.ged"), bytes);
        LineReader reader(dir.file("f.ged"));
        writeFile(dir.file("f.ged"), half);
        Collected got;
        int number = 0;
        try {
            scanRecords(reader, got, true, nullptr, 300, workers);
        } catch (const RuntimeError& e) {
            number = e.number();
        }
        EXPECT_EQ(number, 62);
        // Every individual that starts in the half, but those of the last
        // block or two, whose end the reader never saw.
        std::size_t inHalf = 0;
        for (std::size_t at = half.find("@ INDI"); at != std::string::npos;
             at = half.find("@ INDI", at + 1))
            ++inHalf;
        EXPECT_GE(got.records.size() + 4, inHalf);
        EXPECT_LT(got.records.size(), inHalf);
        for (std::size_t i = 0; i < got.records.size(); ++i)
            ASSERT_EQ(got.records[i], expected.records[i]) << "record " << i + 1;
    }
}
