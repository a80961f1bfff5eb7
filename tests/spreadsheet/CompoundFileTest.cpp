#include "platform/spreadsheet/cfb/CompoundFile.h"

#include "FailingSink.h"
#include "TempDir.h"
#include "WorkbookCheck.h"
#include "runtime/AtomicFile.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

namespace cfb = spreadsheet::cfb;

// A stream whose bytes tell their position, so a misplaced sector shows.
std::string patterned(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 509) & 0xFF);
    return s;
}

struct StreamCase {
    const char* name;
    std::size_t size;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class CompoundFileSizes : public ::testing::TestWithParam<StreamCase> {};

TEST_P(CompoundFileSizes, OlefileReadsTheStreamBack) {
    TempDir dir;
    std::string path = dir.file("book.xls");
    std::string stream = patterned(GetParam().size);
    {
        AtomicFile file(path);
        cfb::writeCompoundFile(file, u"Workbook", stream);
        file.commit();
    }
    EXPECT_TRUE(compoundFileHolds(path, stream));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CompoundFileSizes,
    ::testing::Values(StreamCase{"AtTheCutoff", 4096}, StreamCase{"OddSize", 4097},
                      StreamCase{"WholeSectors", 512 * 300},
                      // 109 FAT sectors map 13,952 sectors; past that the DIFAT chains.
                      StreamCase{"NeedsDifatSectors", 9 * 1024 * 1024 + 3},
                      StreamCase{"NeedsTwoDifatSectors", 17 * 1024 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompoundFile, RefusesAStreamForTheMiniStream) {
    FailingSink sink(1 << 20, 0);
    try {
        cfb::writeCompoundFile(sink, u"Workbook", std::string(4095, 'x'));
        FAIL() << "a 4095-byte stream was written";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
    }
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(CompoundFile, PassesOnTheDevicesError) {
    FailingSink sink(3000, err::DiskFull, 512);
    try {
        cfb::writeCompoundFile(sink, u"Workbook", patterned(8192));
        FAIL() << "the full device went unnoticed";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
    }
    EXPECT_EQ(sink.bytes.size(), 3000u);
}

} // namespace
} // namespace quarnel::test
