// Every saved fuzz input, replayed through its fuzz target's checks: the seed
// corpus (tests/fuzz/corpus/<target>) and the inputs that once broke the code
// (tests/fixtures/fuzz/<target>).

#include "FuzzTargets.h"
#include "HostileRun.h"
#include "export/SqliteExport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace quarnel::fuzz {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Target {
    const char* name;
    void (*run)(Input);
};

class FuzzInputs : public testing::TestWithParam<Target> {};

TEST_P(FuzzInputs, PassTheirTargetsChecks) {
    int replayed = 0;
    for (fs::path folder : {fs::path(QUARNEL_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().name,
                            fs::path(QUARNEL_FIXTURES) / "fuzz" / GetParam().name}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            SCOPED_TRACE(entry.path().string());
            EXPECT_NO_THROW(GetParam().run(bytes));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, FuzzInputs,
    testing::Values(Target{"lineReader", lineReader}, Target{"blockScan", blockScan},
                    Target{"recordScanner", recordScanner},
                    Target{"extractDatum", extractDatum}, Target{"textExport", textExport},
                    Target{"accessExport", accessExport}, Target{"jetFile", jetFile},
                    Target{"excelExport", excelExport}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty note, trimmed to a view without data, was bound as NULL, while
// the column takes empty texts like every other.
TEST(FuzzFindings, AnEmptySelectedNoteOrSourceIsStoredAsAnEmptyText) {
    test::TempDir dir;
    test::writeFile(dir.file("eins.ged"), "0 @I1@ INDI\n1 NAME Karl /Meier/\n");
    test::ScriptedHost host;
    host.fields.set(9);
    host.fields.set(10);
    ExportPaths paths{dir.file("eins.ged"), dir.file("eins.sqlite")};
    SqliteTarget target(paths.ExportFilePath);
    ASSERT_EQ(runExport(host, paths, target), RunOutcome::Completed);
    EXPECT_EQ(test::commandOutput("/usr/bin/sqlite3 -batch '" + paths.ExportFilePath +
                                  "' 'SELECT quote(Notiz), quote(Quelle) FROM Genealogie;'"),
              "''|''\n");
}

// A note or source of blanks only ended the program: trimming it erased
// from a position computed from a view without data.
TEST(FuzzFindings, NotesAndSourcesOfBlanksOnlyBecomeEmpty) {
    for (const char* lines : {"1 NOTE\n2 CONT\n", "1 NOTE  \n", "1 SOUR \n2 CONC  \n2 CONT\n",
                              "1 NOTE\n2 CONT\n1 SOUR  \n"}) {
        SCOPED_TRACE(lines);
        test::TempDir dir;
        test::writeFile(dir.file("eins.ged"),
                        "0 @I1@ INDI\n1 NAME Karl /Meier/\n"s + lines + "0 TRLR\n");
        test::ScriptedHost host;
        host.fields = FieldSelection();
        for (int box : {1, 2, 9, 10})
            host.fields.set(box);
        ExportPaths paths{dir.file("eins.ged"), dir.file("eins.txt")};
        TextTarget target(paths.ExportFilePath);
        EXPECT_EQ(runExport(host, paths, target), RunOutcome::Completed);
        EXPECT_EQ(test::readFile(paths.ExportFilePath),
                  "Index#Nachname#Vorname#Anmerkungen#Quellen\r\nI1#Meier#Karl###\r\n");
    }
}

} // namespace
} // namespace quarnel::fuzz
