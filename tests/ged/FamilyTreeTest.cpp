// The family tree as the scanner gathers it: each individual's family links
// and parents, and the family records themselves.

#include "CollectedRecords.h"
#include "TempDir.h"
#include "ged/ParallelScan.h"
#include "ged/SharedTexts.h"
#include "runtime/LineReader.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace quarnel;
using quarnel::test::TempDir;
using quarnel::test::writeFile;

namespace quarnel {
void PrintTo(const GEDFamily& f, std::ostream* os) {
    for (auto field : everyFamilyField<std::string>) *os << '[' << f.*field << ']';
}
} // namespace quarnel

namespace {

// What a case expects of one individual.
struct Parents {
    std::string Eltern, Vater, Mutter;
    bool operator==(const Parents&) const = default;
    friend void PrintTo(const Parents& p, std::ostream* os) {
        *os << '[' << p.Eltern << "][" << p.Vater << "][" << p.Mutter << ']';
    }
};

struct Case {
    const char* name;
    std::vector<const char*> lines; // the whole file
    std::vector<Parents> individuals;
    std::vector<GEDFamily> families;
};

std::string fileOf(const std::vector<const char*>& lines) {
    std::string text;
    for (const char* line : lines)
        text.append(line).append("\r\n");
    return text;
}

const FamilyChoice everything{true, true};

// Line by line through one scanner, and in blocks of `blockSize` on two
// workers: both with the families indexed.
test::CollectedRecords scanLineByLine(const std::string& path) {
    LineReader reader(path);
    auto index = SharedTexts::index(reader.fd(), path, reader.encoding(), {false, true});
    test::CollectedRecords c;
    RecordScanner scanner(c, true, nullptr, index.get(), everything);
    std::string_view line;
    while (reader.next(line))
        scanner.line(line);
    scanner.finish();
    return c;
}

test::CollectedRecords scanInBlocks(const std::string& path, std::size_t blockSize) {
    LineReader reader(path);
    auto index = SharedTexts::index(reader.fd(), path, reader.encoding(), {false, true});
    test::CollectedRecords c;
    scanRecords(reader, c, true, index.get(), blockSize, 2, everything);
    return c;
}

std::vector<Parents> parentsOf(const test::CollectedRecords& c) {
    std::vector<Parents> parents;
    for (const GEDRecord& r : c.records)
        parents.push_back({r.Eltern, r.Vater, r.Mutter});
    return parents;
}

TEST(FamilyTree, TakesLinksParentsAndFamiliesAsTheFileHoldsThem) {
    const std::vector<Case> cases = {
        {"a link without pedigree is by birth",
         {"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I3@", "1 CHIL @I1@", "0 @I1@ INDI", "1 FAMC @F1@"},
         {{"F1", "I2", "I3"}},
         {{.IndexNr = "F1", .Mann = "I2", .Frau = "I3", .Kinder = "I1"}}},
        {"a pedigree of birth in any case",
         {"0 @I1@ INDI", "1 FAMC @F2@", "2 PEDI adopted", "1 FAMC @F1@", "2 PEDI Birth",
          "0 @F1@ FAM", "1 HUSB @I2@", "0 @F2@ FAM", "1 HUSB @I4@"},
         {{"F2; F1", "I2", ""}},
         {{.IndexNr = "F1", .Mann = "I2"}, {.IndexNr = "F2", .Mann = "I4"}}},
        {"after an adoption the next link without pedigree is the parents'",
         {"0 @I1@ INDI", "1 FAMC @F2@", "2 PEDI adopted", "1 FAMC @F1@", "0 @F1@ FAM",
          "1 WIFE @I3@", "0 @F2@ FAM", "1 WIFE @I5@"},
         {{"F2; F1", "", "I3"}},
         {{.IndexNr = "F1", .Frau = "I3"}, {.IndexNr = "F2", .Frau = "I5"}}},
        {"only foster links: the first one is the parents'",
         {"0 @I1@ INDI", "1 FAMC @F2@", "2 PEDI foster", "1 FAMC @F1@", "2 PEDI adopted",
          "0 @F1@ FAM", "1 HUSB @I2@", "0 @F2@ FAM", "1 HUSB @I4@"},
         {{"F2; F1", "I4", ""}},
         {{.IndexNr = "F1", .Mann = "I2"}, {.IndexNr = "F2", .Mann = "I4"}}},
        {"two links without pedigree: the first one, each link once",
         {"0 @I1@ INDI", "1 FAMC @F1@", "1 FAMC @F2@", "1 FAMC @F1@", "0 @F1@ FAM",
          "1 HUSB @I2@", "0 @F2@ FAM", "1 HUSB @I4@"},
         {{"F1; F2", "I2", ""}},
         {{.IndexNr = "F1", .Mann = "I2"}, {.IndexNr = "F2", .Mann = "I4"}}},
        {"a link to a family the file lacks stays as written, without parents",
         {"0 @I1@ INDI", "1 FAMC @F9@"}, {{"F9", "", ""}}, {}},
        {"a void link gives nothing",
         {"0 @I1@ INDI", "1 FAMC @VOID@", "1 FAMC @F1@", "0 @F1@ FAM", "1 HUSB @I2@"},
         {{"F1", "I2", ""}},
         {{.IndexNr = "F1", .Mann = "I2"}}},
        {"a family without husband and wife leaves the parents empty",
         {"0 @I1@ INDI", "1 FAMC @F1@", "0 @F1@ FAM", "1 CHIL @I1@"},
         {{"F1", "", ""}},
         {{.IndexNr = "F1", .Kinder = "I1"}}},
        {"the first husband counts, a void one is none",
         {"0 @I1@ INDI", "1 FAMC @F1@", "0 @F1@ FAM", "1 HUSB @VOID@", "1 HUSB @I2@",
          "1 HUSB @I4@", "1 WIFE @I3@", "1 WIFE @I5@"},
         {{"F1", "I2", "I3"}},
         {{.IndexNr = "F1", .Mann = "I2", .Frau = "I3"}}},
        {"the first marriage counts, a later one fills what it left empty",
         {"0 @F1@ FAM", "1 MARR", "2 DATE 3 MAR 1850", "1 MARR", "2 DATE 1851", "2 PLAC Köln",
          "1 EVEN", "2 PLAC Bonn", "0 @I1@ INDI"},
         {{"", "", ""}},
         {{.IndexNr = "F1", .HeiratDatum = "1850-03-03", .HeiratOrt = "Köln"}}},
        {"a divorce without date, then one with",
         {"0 @F1@ FAM", "1 DIV", "1 DIV Y", "2 DATE 1 JAN 1900", "2 PLAC Bonn", "0 @I1@ INDI"},
         {{"", "", ""}},
         {{.IndexNr = "F1", .ScheidDatum = "1900-01-01"}}},
        {"a divorce filed is no divorce, dates of other events change nothing",
         {"0 @F1@ FAM", "1 DIVF", "2 DATE 1899", "1 ENGA", "2 DATE 1849", "1 DIV", "0 @I1@ INDI"},
         {{"", "", ""}},
         {{.IndexNr = "F1"}}},
        {"every child once, in file order, without a void one",
         {"0 @F1@ FAM", "1 CHIL @I2@", "1 CHIL @VOID@", "1 CHIL @I1@", "1 CHIL @I2@",
          "0 @I1@ INDI"},
         {{"", "", ""}},
         {{.IndexNr = "F1", .Kinder = "I2; I1"}}},
        {"families before and after their members, a note and a source between",
         {"0 HEAD", "0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 CHIL @I3@", "0 @I1@ INDI",
          "1 FAMS @F1@", "1 FAMC @F2@", "0 @N1@ NOTE text", "0 @I2@ INDI", "0 @I3@ INDI",
          "1 FAMC @F1@", "0 @S1@ SOUR", "1 TITL Buch", "0 @F2@ FAM", "1 HUSB @I9@", "0 TRLR"},
         {{"F2", "I9", ""}, {"", "", ""}, {"F1", "I1", "I2"}},
         {{.IndexNr = "F1", .Mann = "I1", .Frau = "I2", .Kinder = "I3"},
          {.IndexNr = "F2", .Mann = "I9"}}},
        {"lines indented and in lower case",
         {"0 @F1@ fam", "  1  husb @I2@", "\t1 marr", " 2 date 1850", "0 @I1@ INDI",
          "  1 famc @F1@", "   2 pedi BIRTH"},
         {{"F1", "I2", ""}},
         {{.IndexNr = "F1", .Mann = "I2", .HeiratDatum = "1850"}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("f.ged");
        writeFile(path, fileOf(c.lines));
        test::CollectedRecords lineByLine = scanLineByLine(path);
        EXPECT_EQ(parentsOf(lineByLine), c.individuals);
        EXPECT_EQ(lineByLine.families, c.families);
        for (std::size_t blockSize : {16u, 100u, 1u << 17}) {
            test::CollectedRecords blocks = scanInBlocks(path, blockSize);
            EXPECT_EQ(parentsOf(blocks), c.individuals) << "blocks of " << blockSize;
            EXPECT_EQ(blocks.families, c.families) << "blocks of " << blockSize;
            EXPECT_EQ(blocks.starts, 1);
        }
    }
}

// Without being asked, the scanner gathers none of it: the default export
// pays for nothing.
TEST(FamilyTree, NothingOfItUnlessAsked) {
    test::CollectedRecords c;
    RecordScanner scanner(c);
    for (const char* line : {"0 @I1@ INDI", "1 FAMC @F1@", "0 @F1@ FAM", "1 HUSB @I2@"})
        scanner.line(line);
    scanner.finish();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0], GEDRecord{.IndexNr = "I1"});
    EXPECT_TRUE(c.families.empty());
}

// From a pipe there is no index: the links, but no parents.
TEST(FamilyTree, WithoutAnIndexTheLinksStayAndTheParentsAreEmpty) {
    test::CollectedRecords c;
    RecordScanner scanner(c, true, nullptr, nullptr, everything);
    for (const char* line : {"0 @F1@ FAM", "1 HUSB @I2@", "0 @I1@ INDI", "1 FAMC @F1@"})
        scanner.line(line);
    scanner.finish();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(parentsOf(c), (std::vector<Parents>{{"F1", "", ""}}));
    EXPECT_EQ(c.families, (std::vector<GEDFamily>{{.IndexNr = "F1", .Mann = "I2"}}));
}

// A family pointer that names a note finds no parents, and a note pointer
// that names a family no text.
TEST(FamilyTree, AnIndexOfBothKindsKeepsThemApart) {
    TempDir dir;
    std::string path = dir.file("f.ged");
    writeFile(path, fileOf({"0 @I1@ INDI", "1 FAMC @N1@", "1 NOTE @F1@", "0 @N1@ NOTE Text",
                            "0 @F1@ FAM", "1 HUSB @I2@"}));
    LineReader reader(path);
    auto index = SharedTexts::index(reader.fd(), path, reader.encoding(), {true, true});
    EXPECT_EQ(index->size(), 2u);
    test::CollectedRecords c;
    scanRecords(reader, c, true, index.get(), defaultBlockSize, 2, everything);
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0].Eltern, "N1");
    EXPECT_EQ(c.records[0].Vater, "");
    EXPECT_EQ(c.records[0].Notiz, "@F1@");
}

} // namespace
