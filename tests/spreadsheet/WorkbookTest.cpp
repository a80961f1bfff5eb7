#include "FileSizeLimit.h"
#include "TempDir.h"
#include "WorkbookCheck.h"
#include "platform/spreadsheet/Application.h"
#include "platform/spreadsheet/ApplicationError.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

using spreadsheet::Application;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Writes the texts into column A, saves, and asks the readers.
::testing::AssertionResult columnRoundTrips(const std::vector<std::string>& texts,
                                            bool sstContinue) {
    TempDir dir;
    std::string path = dir.file("texts.xls");
    Application app;
    auto sheet = app.workbooks().add().worksheets(1);
    for (std::size_t i = 0; i < texts.size(); ++i)
        sheet.cells(static_cast<std::int32_t>(i + 1), 1).setValue(texts[i]);
    app.activeWorkbook().saveAs(path);
    ExpectedSheet expected{"Tabelle1", {}, {}, false};
    for (const std::string& t : texts)
        expected.rows.push_back({t});
    return workbookMatches(path, {{expected}, 0, sstContinue});
}

TEST(Workbook, EveryTextStaysTheTextWritten) {
    std::vector<std::string> texts = {
        "Index",       "Köln, St. Gereon",
        "1850",       // a number to a reader that guesses
        "1850-03-03", // a date
        "03.1850",
        "=1+1", // a formula
        "0042",        "  Leerzeichen  ",  "Tab\tund\nZeilenumbruch", "北京市", "שלום",
        "e\u0301",     // e with a combining accent
        "𝔊𝔢𝔡𝔠𝔬𝔪 😀 🇩🇪", // outside the Basic Multilingual Plane
        "Ÿ œ š ž € ‰", // Windows-1252 letters outside Latin-1
    };
    EXPECT_TRUE(columnRoundTrips(texts, false));
}

TEST(Workbook, TextsUpToTheCellLimitRoundTrip) {
    std::vector<std::string> texts = {
        repeated("x", 32767),       // one byte per character
        repeated("Ж", 32767),       // two bytes per character
        repeated("😀", 16383) + "a", // 32,767 UTF-16 units of pairs
        repeated("ä", 32767),
    };
    EXPECT_TRUE(columnRoundTrips(texts, true));
}

// Long and many texts across CONTINUE records: pairs must not split, nor the
// length and option bytes of a text.
TEST(Workbook, SharedStringsContinueAcrossRecords) {
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) {
        switch (i % 4) {
        case 0:
            texts.push_back(repeated("😀", 5001 + i));
            break;
        case 1:
            texts.push_back(repeated("é", 9000 + i));
            break;
        case 2:
            texts.push_back(repeated("Ж", 7001 + i) + "😀");
            break;
        default:
            texts.push_back(repeated("a", 8300 + i));
            break;
        }
    }
    for (int i = 0; i < 3000; ++i)
        texts.push_back((i % 3 ? "Name " : "Нӑме 😀 ") + std::to_string(i) + repeated("z", i % 17));
    EXPECT_TRUE(columnRoundTrips(texts, true));
}

struct Failure {
    const char* name;
    std::function<void(Application&)> call;
    int error;
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

class ApplicationRefuses : public ::testing::TestWithParam<Failure> {};

TEST_P(ApplicationRefuses, WithTheApplicationsErrorNumber) {
    Application app;
    app.workbooks().add();
    try {
        GetParam().call(app);
        FAIL() << "the call went through";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), GetParam().error);
    }
}

namespace apperr = spreadsheet::apperr;

INSTANTIATE_TEST_SUITE_P(
    Calls, ApplicationRefuses,
    ::testing::Values(
        Failure{"RowZero", [](Application& a) { a.workbooks(1).worksheets(1).cells(0, 1); },
                apperr::ApplicationDefined},
        Failure{"RowPastTheSheet",
                [](Application& a) { a.workbooks(1).worksheets(1).cells(65537, 1); },
                apperr::ApplicationDefined},
        Failure{"ColumnPastTheSheet",
                [](Application& a) { a.workbooks(1).worksheets(1).cells(1, 257); },
                apperr::ApplicationDefined},
        Failure{"TextPastTheCellLimit",
                [](Application& a) {
                    a.workbooks(1).worksheets(1).cells(1, 1).setValue(repeated("x", 32768));
                },
                apperr::ApplicationDefined},
        Failure{"PairsPastTheCellLimit",
                [](Application& a) {
                    a.workbooks(1).worksheets(1).cells(1, 1).setValue(repeated("😀", 16384));
                },
                apperr::ApplicationDefined},
        // What the finish would name without any individual.
        Failure{"RangeOfNoCells",
                [](Application& a) { a.workbooks(1).worksheets(1).range("A1:@0"); },
                apperr::ApplicationDefined},
        Failure{"PrintAreaOfNoCells",
                [](Application& a) {
                    a.workbooks(1).worksheets(1).pageSetup().setPrintArea("$A$1:$@$0");
                },
                apperr::ApplicationDefined},
        Failure{"ColumnsOfARow", [](Application& a) { a.columns("1:1"); },
                apperr::ApplicationDefined},
        Failure{"AutoFitOnCells",
                [](Application& a) { a.workbooks(1).worksheets(1).range("A1:B2").autoFit(); },
                apperr::ApplicationDefined},
        Failure{"SelectOnAnInactiveSheet",
                [](Application& a) {
                    a.workbooks(1).worksheets().add();
                    a.workbooks(1).worksheets(1).range("A1").select();
                },
                apperr::ApplicationDefined},
        Failure{"FontSizeZero", [](Application& a) { a.selection().font().setSize(0); },
                apperr::ApplicationDefined},
        Failure{"RowTooHigh", [](Application& a) { a.selection().setRowHeight(410); },
                apperr::ApplicationDefined},
        Failure{"SecondSheet", [](Application& a) { a.workbooks(1).worksheets(2); },
                apperr::SubscriptOutOfRange},
        Failure{"SecondWorkbook", [](Application& a) { a.workbooks(2); },
                apperr::SubscriptOutOfRange},
        Failure{"ActiveWorkbookAfterQuit",
                [](Application& a) {
                    a.quit();
                    a.activeWorkbook();
                },
                apperr::NoObject},
        Failure{"OpenAMissingFile", [](Application& a) { a.workbooks().open("/nicht/da.xls"); },
                apperr::ApplicationDefined}),
    [](const auto& info) { return std::string(info.param.name); });

// The finish the export gives a sheet used up to lastColumn, lastRow.
void finishAsTheExportDoes(Application& app, spreadsheet::Worksheet sheet,
                           const std::string& lastColumn, int lastRow) {
    std::string last = lastColumn + std::to_string(lastRow);
    sheet.range("A1:" + last).select();
    sheet.pageSetup().setPrintArea("$A$1:$" + lastColumn + "$" + std::to_string(lastRow));
    app.selection().font().setName("Arial");
    app.selection().font().setSize(8);
    app.selection().columns().autoFit();
    app.selection().setRowHeight(12);
    sheet.range("B2").select();
    app.activeWindow().setFreezePanes(true);
}

// The finish through the object model, with texts of very different widths.
TEST(Workbook, AutoFitGivesEachColumnItsLongestText) {
    std::vector<std::vector<std::string>> rows = {
        {"Index", "WWWWWWWWWW", "iiiiiiiiii", "北京市", ""},
        {"I1", "x", "Maximilian-Ferdinand von und zu Hohenzollern-Sigmaringen", "", "–"},
        {"I22", repeated("Mm", 60), "", "😀😀", "Ä"},
    };
    TempDir dir;
    std::string path = dir.file("fit.xls");
    Application app;
    auto sheet = app.workbooks().add().worksheets(1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            sheet.cells(static_cast<std::int32_t>(r + 1), static_cast<std::int16_t>(c + 1))
                .setValue(rows[r][c]);
    finishAsTheExportDoes(app, sheet, "E", 3);
    app.activeWorkbook().saveAs(path);
    EXPECT_TRUE(workbookMatches(path, {{{"Tabelle1", rows, {}, true}}, 0}));
}

// A workbook keeps a few thousand rows in memory and the others in a file:
// rows read back from there, changed there and finished there must be as
// rows that stayed. Two sheets, written one after the other, then the first
// changed again.
TEST(Workbook, RowsKeptInTheFileAreReadChangedAndFinishedAsTheOthers) {
    const int rowCount = 3 * static_cast<int>(spreadsheet::biff8::RowFile::RowsInMemory) + 77;
    std::vector<std::vector<std::string>> first, second;
    for (int r = 1; r <= rowCount; ++r) {
        std::string n = std::to_string(r);
        first.push_back({"I" + n, r % 7 ? "Müller" : "Maximilian-Ferdinand von " + n,
                         r % 1000 == 0 ? repeated("Ж", 130) + n : "", "1850-03-" + n});
        second.push_back({"F" + n});
    }
    TempDir dir;
    std::string path = dir.file("gross.xls");
    Application app;
    auto book = app.workbooks().add();
    auto fill = [](spreadsheet::Worksheet sheet, const std::vector<std::vector<std::string>>& rows) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                sheet.cells(static_cast<std::int32_t>(r + 1), static_cast<std::int16_t>(c + 1))
                    .setValue(rows[r][c]);
    };
    fill(book.worksheets(1), first);
    book.worksheets().add();
    fill(book.worksheets(2), second);
    auto sheet = book.worksheets(1);
    sheet.activate();
    // Read back from the file, and changed there.
    EXPECT_EQ(sheet.cells(1, 1).value(), "I1");
    EXPECT_EQ(sheet.cells(7000, 2).value(), "Maximilian-Ferdinand von 7000");
    EXPECT_EQ(sheet.cells(3000, 3).value(), repeated("Ж", 130) + "3000");
    sheet.cells(5, 1).setValue("neu");
    first[4][0] = "neu";
    sheet.cells(9000, 3).setValue("spät");
    first[8999][2] = "spät";
    EXPECT_EQ(sheet.cells(5, 1).value(), "neu");
    EXPECT_EQ(sheet.cells(6, 1).value(), "I6");
    // A column's format reaches every row; then the finish over all of them.
    app.columns("D:D").select();
    app.selection().setNumberFormat("@");
    finishAsTheExportDoes(app, sheet, "D", rowCount);
    std::string last = std::to_string(rowCount);
    EXPECT_EQ(sheet.cells(2, 4).numberFormat(), "@");
    EXPECT_EQ(sheet.cells(2, 1).font().size(), 8);
    book.worksheets(2).activate();
    book.worksheets(2).range("A1:A" + last).select();
    app.selection().font().setSize(11);
    book.saveAs(path);
    EXPECT_EQ(sheet.cells(2, 1).font().size(), 8);
    EXPECT_EQ(book.worksheets(2).cells(2, 1).font().size(), 11);
    EXPECT_TRUE(workbookMatches(path, {{{"Tabelle1", first, {3}, true},
                                        {"Tabelle2", second, {}, false}},
                                       1}));
    // A change after the save reaches the rows in the file too.
    sheet.range("A2:A3").font().setSize(10);
    EXPECT_EQ(sheet.cells(2, 1).font().size(), 10);
    EXPECT_EQ(sheet.cells(4, 1).font().size(), 8);
}

TEST(Workbook, NewSheetsAreNumberedAndTheActiveOneIsShown) {
    TempDir dir;
    std::string path = dir.file("sheets.xls");
    Application app;
    auto book = app.workbooks().add();
    book.worksheets(1).cells(1, 1).setValue("eins");
    EXPECT_EQ(book.worksheets().add().name(), "Tabelle2");
    book.worksheets(2).cells(1, 1).setValue("zwei");
    EXPECT_EQ(book.worksheets().add().name(), "Tabelle3");
    book.worksheets(2).activate();
    book.saveAs(path);
    EXPECT_TRUE(workbookMatches(path, {{{"Tabelle1", {{"eins"}}, {}, false},
                                        {"Tabelle2", {{"zwei"}}, {}, false},
                                        {"Tabelle3", {}, {}, false}},
                                       1}));
}

TEST(Workbook, OpenShowsTheFileOnlyWhenVisible) {
    TempDir dir;
    std::string path = dir.file("shown.xls");
    std::vector<std::string> shown;
    Application app([&](const std::string& p) { shown.push_back(p); });
    app.workbooks().add().saveAs(path);
    app.workbooks().open(path);
    EXPECT_TRUE(shown.empty());
    app.setVisible(true);
    app.workbooks().open(path);
    EXPECT_EQ(shown, std::vector<std::string>{path});
}

// The save goes to a file beside the target, renamed into place when
// complete: a save that fails leaves an existing file as it was.
TEST(Workbook, AFailedSaveLeavesTheOldFile) {
    TempDir dir;
    std::string path = dir.file("alt.xls");
    writeFile(path, "alte Arbeitsmappe");
    Application app;
    auto sheet = app.workbooks().add().worksheets(1);
    // Few texts: the limit is met by the file saved, not by the application's
    // own scratch files.
    for (int r = 1; r <= 2000; ++r)
        sheet.cells(r, 1).setValue("Zeile " + std::to_string(r % 10));
    try {
        FileSizeLimit limit(8192);
        app.activeWorkbook().saveAs(path);
        FAIL() << "the save past the limit went unnoticed";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
    }
    EXPECT_EQ(readFile(path), "alte Arbeitsmappe");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
} // namespace quarnel::test
