#include "ged/SharedTexts.h"

#include "CollectedRecords.h"
#include "TempDir.h"
#include "ged/ParallelScan.h"
#include "runtime/LineReader.h"
#include "runtime/RuntimeError.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarnel;
using quarnel::test::TempDir;
using quarnel::test::writeFile;

namespace {

using Collected = test::CollectedRecords;

// Scans a GED file with its note and source records resolved, in blocks of
// `blockSize` on two workers.
Collected scanResolved(const std::string& path, std::size_t blockSize = defaultBlockSize) {
    LineReader reader(path);
    std::unique_ptr<SharedTexts> shared = SharedTexts::index(path, reader.encoding());
    EXPECT_NE(shared, nullptr);
    Collected c;
    scanRecords(reader, c, true, shared.get(), blockSize, 2);
    return c;
}

std::string withLineEnds(std::initializer_list<const char*> lines, const char* end) {
    std::string text;
    for (const char* line : lines)
        text.append(line).append(end);
    return text;
}

// Records before and after the individuals that cite them, every way a
// note or source record gives its text, and pointers that give none.
const std::initializer_list<const char*> sharedFamily = {
    "0 HEAD",
    "1 CHAR UTF-8",
    "0 @N0@ NOTE Vorher",
    "1 CONC  geschrieben",
    "0 @I1@ INDI",
    "1 NAME Anna /Schmidt/",
    "1 NOTE @N0@",
    "1 NOTE @N1@",
    "1 SNOTE @N2@",
    "1 NOTE @N9@",
    "1 NOTE @VOID@",
    "1 SOUR @S1@",
    "2 PAGE S. 12",
    "1 SOUR @S2@",
    "1 SOUR @S3@",
    "1 SOUR @S4@",
    "1 SOUR @S5@",
    "1 BIRT",
    "2 SOUR @S6@",
    "3 PAGE Bl. 3",
    "2 DATE 1850",
    "1 NOTE @N3@",
    "1 SOUR @S7@",
    "1 SOUR @S8@",
    "2 PAGE S. 4",
    "0 @I2@ INDI",
    "1 SOUR @S1@",
    "1 NOTE @N1@",
    "1 NOTE eigene Notiz",
    "0 @N1@ NOTE Taufe in",
    "1 CONC  Köln",
    "1 CONT zweite Zeile",
    "0 @N2@ SNOTE @@geteilt",
    "0 @S1@ SOUR",
    "1 TITL Kirchenbuch",
    "2 CONC  St. Martin",
    "2 CONT Bonn",
    "1 ABBR KB",
    "0 @S2@ SOUR",
    "1 ABBR Standesamt",
    "1 TEXT nicht dies",
    "0 @S3@ SOUR",
    "1 TEXT Urkunde",
    "  0   @S4@ SOUR Eigene Zeile",
    "1 CONC  fortgesetzt",
    "0 @S5@ SOUR",
    "1 REPO @R1@",
    "0 @S6@ SOUR",
    "1 REFN 17",
    "1 REPO @R1@",
    "1 AUTH Pfarramt",
    "2 CONC  Bonn",
    "1 PUBL nicht dies",
    "0 @S7@ SOUR",
    "1 _UID 0A1B",
    "1 NOTE Quelle als",
    "2 CONT Notiz",
    "0 @N3@ NOTE",
    "1 CONC",
    "0 @S8@ SOUR",
    "1 DATA",
    "2 EVEN BIRT",
    "0 TRLR",
};

} // namespace

TEST(SharedTexts, PointersTakeTheTextOfTheirRecordWhereverItStands) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        TempDir dir;
        writeFile(dir.file("f.ged"), withLineEnds(sharedFamily, end));
        Collected got = scanResolved(dir.file("f.ged"));
        ASSERT_EQ(got.records.size(), 2u);
        EXPECT_EQ(got.records[0].Notiz,
                  "Vorher geschrieben; Taufe in Köln zweite Zeile; @geteilt; @N9@");
        // S5, S8 and N3 are records without a text: they give nothing, a page
        // stands alone.
        EXPECT_EQ(got.records[0].Quelle, "Kirchenbuch St. Martin Bonn, S. 12; Standesamt; Urkunde; "
                                         "Eigene Zeile fortgesetzt; Pfarramt Bonn, Bl. 3; "
                                         "Quelle als Notiz; S. 4");
        EXPECT_EQ(got.records[1].Notiz, "Taufe in Köln zweite Zeile; eigene Notiz");
        EXPECT_EQ(got.records[1].Quelle, "Kirchenbuch St. Martin Bonn");
    }
}

TEST(SharedTexts, FindsEveryRecordOfAFileOfManyPieces) {
    // Records of uneven length, so that some stand across the pieces the
    // first pass reads; the individual cites the first, some in the middle
    // and the last.
    std::string text = "0 HEAD\n0 @I1@ INDI\n1 NOTE @N0@\n1 NOTE @N12345@\n1 NOTE @N29999@\n"
                       "1 SOUR @S7@\n";
    for (int i = 0; i < 30000; ++i) {
        text += "0 @N" + std::to_string(i) + "@ NOTE Notiz " + std::to_string(i) + "\n";
        text += "1 CONT " + std::string(static_cast<std::size_t>(i % 53), 'x') + "\n";
    }
    text += "0 @S7@ SOUR\n1 TITL Letzte\n0 TRLR\n";
    TempDir dir;
    writeFile(dir.file("f.ged"), text);
    LineReader reader(dir.file("f.ged"));
    auto shared = SharedTexts::index(dir.file("f.ged"), reader.encoding());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->size(), 30001u);
    Collected got = scanResolved(dir.file("f.ged"), 4096);
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(got.records[0].Notiz, "Notiz 0; Notiz 12345 " + std::string(12345 % 53, 'x') +
                                        "; Notiz 29999 " + std::string(29999 % 53, 'x'));
    EXPECT_EQ(got.records[0].Quelle, "Letzte");
}

TEST(SharedTexts, AFifoHasNoIndex) {
    TempDir dir;
    std::string fifo = dir.file("f.ged");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SharedTexts::index(fifo, EncodingChoice{}), nullptr);
}

// A note record on one line of many reads comes back whole; one longer
// than a line may be is an error that names the record.
TEST(SharedTexts, ALongNoteRecordLineIsReadWholeUpToTheLimit) {
    struct Case {
        const char* name;
        std::size_t length;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"some megabytes", 5u << 20, ""},
        {"over the limit", LineReader::maxLineLength + (1u << 20),
         "Nicht genügend Speicher (eine Zeile des Datensatzes @N1@ der GED-Datei ist länger als 64 "
         "MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string note(c.length, 'n');
        writeFile(dir.file("f.ged"), "0 HEAD\n0 @I1@ INDI\n1 NOTE @N1@\n0 @N1@ NOTE " + note +
                                         "\n1 CONC Ende\n0 TRLR\n");
        LineReader reader(dir.file("f.ged"));
        std::unique_ptr<SharedTexts> shared =
            SharedTexts::index(dir.file("f.ged"), reader.encoding());
        ASSERT_NE(shared, nullptr);
        TextArena texts;
        std::string_view text;
        std::string error;
        try {
            EXPECT_EQ(shared->resolve("N1", texts, text), SharedTexts::Resolved::Text);
        } catch (const RuntimeError& e) {
            error = e.description();
        }
        EXPECT_EQ(error, c.error.empty() ? "" : c.error + ": „" + dir.file("f.ged") + "“)");
        if (c.error.empty()) {
            EXPECT_TRUE(text == note + "Ende") << "the note changed";
        }
    }
}

// A file cut short after its index was made: a read that meets its new end
// is an error, not a pointer without a text (the reader of the whole file
// would meet that end too).
TEST(SharedTexts, AFileCutShortSinceItsIndexIsAnError) {
    const std::string before = "0 HEAD\n0 @I1@ INDI\n1 NOTE @N1@\n1 NOTE @N2@\n";
    const std::string n1 = "0 @N1@ NOTE Erste\n";
    const std::string n2 = "0 @N2@ NOTE " + std::string(300000, 'z') + "\n1 CONC Ende\n";
    const std::string whole = before + n1 + n2 + "0 TRLR\n";
    struct Case {
        const char* name;
        std::size_t keep;
        const char* id;
        int error;
    };
    const std::vector<Case> cases = {
        {"a record whole before the cut", before.size() + n1.size(), "N1", 62},
        {"a record cut away", before.size() + n1.size(), "N2", 62},
        {"a record cut in its text", before.size() + n1.size() + 280000, "N2", 62},
        {"nothing cut", whole.size(), "N2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("f.ged"), whole);
        LineReader reader(dir.file("f.ged"));
        std::unique_ptr<SharedTexts> shared =
            SharedTexts::index(dir.file("f.ged"), reader.encoding());
        ASSERT_NE(shared, nullptr);
        ASSERT_EQ(::truncate(dir.file("f.ged").c_str(), static_cast<off_t>(c.keep)), 0);
        TextArena texts;
        std::string_view text;
        int error = 0;
        try {
            EXPECT_EQ(shared->resolve(c.id, texts, text), SharedTexts::Resolved::Text);
        } catch (const RuntimeError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
    }
}
