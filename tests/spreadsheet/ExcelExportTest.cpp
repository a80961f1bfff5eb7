#include "export/ExcelExport.h"

#include "GedFixtures.h"
#include "ScriptedHost.h"
#include "TempDir.h"
#include "WorkbookCheck.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/fsuid.h>

namespace quarnel::test {
namespace {

const std::vector<std::string> DefaultHeader = {
    "Index",     "Nachname", "Vorname",    "Geburtsdatum", "Geburtsort",
    "Taufdatum", "Taufort",  "Todesdatum", "Todesort",     "Family-Index"};
const std::vector<int> DefaultTextColumns = {3, 5, 7}; // D, F and H
const std::vector<std::string> FamiliesHeader = {
    "Index", "Mann", "Frau", "Heiratsdatum", "Heiratsort", "Scheidungsdatum", "Kinder"};

// The three individuals of ThreeIndividuals with the default selection.
const std::vector<std::vector<std::string>> DefaultRows = {
    DefaultHeader,
    {"I1", "Schmidt", "Anna", "1850-03-03", "Köln", "", "", "", "", "F2"},
    {"I2", "Meier", "Karl", "", "", "1850", "Bonn", "1901-01-12", "Bonn", ""},
    {"I3", "Huber", "Maria", "1880-04-01", "Rom", "", "", "", "", "F2"},
};

class ExcelExport : public ::testing::Test {
protected:
    RunOutcome run(const std::string& gedText) {
        writeFile(ged, gedText);
        auto target = excelTarget(host, xls);
        return runExport(host, {ged, xls}, *target);
    }

    ::testing::AssertionResult holds(std::vector<std::vector<std::string>> rows,
                                     std::vector<int> textColumns) {
        return workbookMatches(xls, {{{"Tabelle1", std::move(rows), std::move(textColumns)}}, 0});
    }

    TempDir dir;
    std::string ged = dir.file("familie.ged");
    std::string xls = dir.file("familie.xls");
    ScriptedHost host;
};

TEST_F(ExcelExport, DefaultSelectionThreeIndividuals) {
    EXPECT_EQ(run(ThreeIndividuals), RunOutcome::Completed);
    EXPECT_TRUE(holds(DefaultRows, DefaultTextColumns));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 3 Datensätze exportiert");
    EXPECT_TRUE(host.endEnabled);
    EXPECT_FALSE(host.exportEnabled);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Excel-Datei jetzt öffnen ?");
    EXPECT_EQ(host.messages[0].buttons, mb::YesNo);
    EXPECT_EQ(host.messages[0].title, "Quarnel");
    EXPECT_TRUE(host.opened.empty());
}

struct Selection {
    const char* name;
    std::vector<int> boxes;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> textColumns;
};

void PrintTo(const Selection& s, std::ostream* os) {
    *os << s.name;
}

class ExcelExportSelection : public ExcelExport, public ::testing::WithParamInterface<Selection> {};

TEST_P(ExcelExportSelection, ColumnsFollowTheBoxes) {
    FieldSelection fields;
    for (int box : GetParam().boxes)
        fields.set(box);
    host.fields = fields;
    EXPECT_EQ(run(ThreeIndividuals), RunOutcome::Completed);
    EXPECT_TRUE(holds(GetParam().rows, GetParam().textColumns));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ExcelExportSelection,
    ::testing::Values(
        Selection{
            "AllEightBoxes",
            {1, 2, 3, 4, 5, 6, 7, 8},
            {{"Index", "Nachname", "Vorname", "Geburtsdatum", "Geburtsort", "Taufdatum", "Taufort",
              "Todesdatum", "Todesort", "Beruf", "Geschlecht", "Family-Index"},
             {"I1", "Schmidt", "Anna", "1850-03-03", "Köln", "", "", "", "", "", "Weiblich", "F2"},
             {"I2", "Meier", "Karl", "", "", "1850", "Bonn", "1901-01-12", "Bonn", "Kaufmann",
              "Männlich", ""},
             {"I3", "Huber", "Maria", "1880-04-01", "Rom", "", "", "", "", "", "Weiblich", "F2"}},
            {3, 5, 7}},
        Selection{"OccupationAndSex",
                  {1, 2, 6, 7},
                  {{"Index", "Nachname", "Vorname", "Beruf", "Geschlecht"},
                   {"I1", "Schmidt", "Anna", "", "Weiblich"},
                   {"I2", "Meier", "Karl", "Kaufmann", "Männlich"},
                   {"I3", "Huber", "Maria", "", "Weiblich"}},
                  {}},
        // Notes and sources are no part of a workbook, whatever the boxes say.
        Selection{"NotesAndSourcesLeftOut",
                  {1, 2, 9, 10},
                  {{"Index", "Nachname", "Vorname"},
                   {"I1", "Schmidt", "Anna"},
                   {"I2", "Meier", "Karl"},
                   {"I3", "Huber", "Maria"}},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExcelExport, TheSampleFamily) {
    ged = std::string(QUARNEL_SOURCE_DIR) + "/samples/familie.ged";
    auto target = excelTarget(host, xls);
    ASSERT_EQ(runExport(host, {ged, xls}, *target), RunOutcome::Completed);
    EXPECT_TRUE(holds(
        {DefaultHeader,
         {"I1", "Müller", "Johann Georg", "1850-01-12", "Köln", "1850-01-14", "Köln, St. Gereon",
          "1921-03-03", "Düsseldorf", "F1"},
         {"I2", "Schäfer", "Anna Maria", "ABT 1852", "Bonn", "", "", "1930-05", "Köln", "F1"},
         {"I3", "Müller", "Friedrich", "1877-02-07", "Köln", "1877-02-11", "Köln", "", "", "F2"},
         {"I4", "Groß", "Elisabeth", "1880-08-23", "Würzburg", "", "", "BEF 1950", "Hamburg", "F2"},
         {"I5", "Müller", "Käthe", "1905-12-01", "Hamburg-Altona", "1905-12-24",
          "Hamburg, St. Michaelis", "", "", ""}},
        DefaultTextColumns));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert");
}

TEST_F(ExcelExport, AnswerYesToTheOpenQuestionShowsTheFile) {
    host.answers = {mb::AnswerYes};
    Export_Excel(host, {(writeFile(ged, ThreeIndividuals), ged), xls});
    EXPECT_EQ(host.opened, std::vector<std::string>{xls});
    EXPECT_TRUE(holds(DefaultRows, DefaultTextColumns));
}

// A No to the overwrite question and "Abbrechen" on the warning keep the
// file: the focus on the name box, and nothing else.
TEST_F(ExcelExport, ExistingFileAnswerNoKeepsIt) {
    writeFile(xls, "alte Arbeitsmappe");
    host.answers = {mb::AnswerNo};
    EXPECT_EQ(run(ThreeIndividuals), RunOutcome::NotRun);
    EXPECT_EQ(readFile(xls), "alte Arbeitsmappe");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Existierende Datei überschreiben ?");
    EXPECT_EQ(host.messages[1].text, "Bitte ändern Sie den Dateinamen ab, die Originaldatei wird "
                                     "ansonsten gnadenlos überschrieben !");
    EXPECT_EQ(host.messages[1].buttons, mb::OKCancel);
    EXPECT_EQ(host.messages[1].title, "Quarnel");
    EXPECT_EQ(host.nameBoxFocused, 1);
    EXPECT_TRUE(host.exportEnabled) << "the buttons stay as they were";
    EXPECT_TRUE(host.statuses.empty());
}

TEST_F(ExcelExport, ExistingFileAnswerYesReplacesIt) {
    writeFile(xls, "alte Arbeitsmappe");
    host.answers = {mb::AnswerYes, mb::AnswerNo};
    EXPECT_EQ(run(ThreeIndividuals), RunOutcome::Completed);
    EXPECT_TRUE(holds(DefaultRows, DefaultTextColumns));
}

// Without any individual nothing is saved, and the status line says why.
TEST_F(ExcelExport, NoIndividualSavesNothing) {
    EXPECT_EQ(run(NoIndividual), RunOutcome::NoIndividuals);
    EXPECT_FALSE(std::filesystem::exists(xls));
    EXPECT_EQ(host.lastStatus(), "Keine Personen (0 @…@ INDI) in der Datei gefunden");
    EXPECT_TRUE(host.messages.empty());
}

std::string individual(int n) {
    return "0 @I" + std::to_string(n) + "@ INDI\n1 NAME Vorname" + std::to_string(n) + " /Name" +
           std::to_string(n % 977) + "/\n1 BIRT\n2 DATE " + std::to_string(1700 + n % 300) +
           "\n2 PLAC Ort " + std::to_string(n % 5000) + "\n1 FAMS @F" + std::to_string(n / 2) +
           "@\n";
}

std::vector<std::string> individualRow(int n) {
    return {"I" + std::to_string(n),
            "Name" + std::to_string(n % 977),
            "Vorname" + std::to_string(n),
            std::to_string(1700 + n % 300),
            "Ort " + std::to_string(n % 5000),
            "",
            "",
            "",
            "",
            "F" + std::to_string(n / 2)};
}

// A sheet holds the header and 65,535 individuals; the rest continue on
// "Tabelle2" with its own header and the same finish.
TEST_F(ExcelExport, MoreIndividualsThanRowsContinueOnASecondSheet) {
    constexpr int count = 65535 + 20;
    std::string text = "0 HEAD\n";
    for (int n = 1; n <= count; ++n)
        text += individual(n);
    text += "0 TRLR\n";
    ASSERT_EQ(run(text), RunOutcome::Completed);
    ExpectedSheet first{"Tabelle1", {DefaultHeader}, DefaultTextColumns};
    ExpectedSheet second{"Tabelle2", {DefaultHeader}, DefaultTextColumns};
    for (int n = 1; n <= count; ++n)
        (n <= 65535 ? first : second).rows.push_back(individualRow(n));
    ASSERT_EQ(first.rows.size(), 65536u);
    EXPECT_TRUE(workbookMatches(xls, {{first, second}, 0, true}));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 65.555 Datensätze exportiert");
}

// With the family boxes: the parents' columns after Family-Index, and the
// sheet "Familien" after the individuals' sheet, its dates formatted as text.
TEST_F(ExcelExport, TheFamilyTreeOnASheetOfItsOwn) {
    host.fields = FieldSelection{};
    for (int box : {1, 2, 8, 11, 12}) host.fields.set(box);
    writeFile(ged, readFile(std::string(QUARNEL_SOURCE_DIR) + "/samples/familie.ged"));
    auto target = excelTarget(host, xls);
    ASSERT_EQ(runExport(host, {ged, xls}, *target), RunOutcome::Completed);
    ExpectedSheet persons{"Tabelle1",
                          {{"Index", "Nachname", "Vorname", "Family-Index", "Eltern-Index", "Vater",
                            "Mutter"},
                           {"I1", "Müller", "Johann Georg", "F1", "", "", ""},
                           {"I2", "Schäfer", "Anna Maria", "F1", "", "", ""},
                           {"I3", "Müller", "Friedrich", "F2", "F1", "I1", "I2"},
                           {"I4", "Groß", "Elisabeth", "F2", "", "", ""},
                           {"I5", "Müller", "Käthe", "", "F2", "I3", "I4"}},
                          {}};
    ExpectedSheet families{"Familien",
                           {FamiliesHeader,
                            {"F1", "I1", "I2", "1875-05-08", "Köln", "", "I3"},
                            {"F2", "I3", "I4", "1904-06-02", "Hamburg", "", "I5"}},
                           {3, 5}};
    EXPECT_TRUE(workbookMatches(xls, {{persons, families}, 0}));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert, 2 Familien");
}

// A family among the first individuals opens its sheet before the
// individuals need a second one: that one still comes before "Familien".
TEST_F(ExcelExport, TheFamiliesSheetStaysAfterTheIndividualsContinued) {
    constexpr int count = 65535 + 5;
    std::string text = "0 HEAD\n";
    for (int n = 1; n <= count; ++n) {
        text += individual(n);
        if (n == 3) text += "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 DATE 1 MAR 1900\n";
    }
    text += "0 @F2@ FAM\n1 CHIL @I2@\n1 CHIL @I3@\n0 TRLR\n";
    host.fields.set(12);
    ASSERT_EQ(run(text), RunOutcome::Completed);
    ExpectedSheet first{"Tabelle1", {DefaultHeader}, DefaultTextColumns};
    ExpectedSheet second{"Tabelle2", {DefaultHeader}, DefaultTextColumns};
    for (int n = 1; n <= count; ++n)
        (n <= 65535 ? first : second).rows.push_back(individualRow(n));
    ExpectedSheet families{"Familien",
                           {FamiliesHeader,
                            {"F1", "I1", "", "1900-03-01", "", "", ""},
                            {"F2", "", "", "", "", "", "I2; I3"}},
                           {3, 5}};
    EXPECT_TRUE(workbookMatches(xls, {{first, second, families}, 0, true}));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 65.540 Datensätze exportiert, 2 Familien");
}

// A folder that turns unwritable after the start is error 70 at the save,
// named as a missing right: "OK" tries again (here after the folder was made writable), "Abbrechen"
// ends the run with nothing saved.
class ExcelExportLockedFolder : public ExcelExport {
protected:
    ExcelExportLockedFolder() {
        using std::filesystem::perms;
        constexpr perms passable = perms::owner_all | perms::group_read | perms::group_exec |
                                   perms::others_read | perms::others_exec;
        std::filesystem::permissions(dir.path(), passable);
        std::filesystem::create_directory(dir.file("out"));
        std::filesystem::permissions(dir.file("out"), std::filesystem::perms::all);
        xls = dir.file("out/familie.xls");
        writeFile(ged, ThreeIndividuals);
        std::filesystem::permissions(ged,
                                     perms::owner_all | perms::others_read | perms::group_read);
        host.onProgressText = [this](const std::string&) { setFolder(passable); };
    }

    void setFolder(std::filesystem::perms perms) {
        uid_t previous = static_cast<uid_t>(::setfsuid(0)); // as the folder's owner again
        std::filesystem::permissions(dir.file("out"), perms);
        ::setfsuid(previous);
    }

    RunOutcome runAsOrdinaryUser() {
        AsOrdinaryUser user;
        auto target = excelTarget(host, xls);
        return runExport(host, {ged, xls}, *target);
    }
};

TEST_F(ExcelExportLockedFolder, OkRetriesTheSave) {
    host.answers = {mb::AnswerOK, mb::AnswerNo};
    host.onMessage = [&](const ShownMessage& m) {
        if (m.text.starts_with("Fehler Nummer 70")) setFolder(std::filesystem::perms::all);
    };
    EXPECT_EQ(runAsOrdinaryUser(), RunOutcome::Completed);
    ASSERT_GE(host.messages.size(), 1u);
    EXPECT_EQ(
        host.messages[0].text,
        "Fehler Nummer 70 in Modul Export_Excel Zugriff verweigert (keine Berechtigung für „" +
            xls + "“)");
    EXPECT_EQ(host.messages[0].buttons, mb::OKCancel + mb::Critical);
    EXPECT_TRUE(holds(DefaultRows, DefaultTextColumns));
}

TEST_F(ExcelExportLockedFolder, CancelEndsWithNothingSaved) {
    host.answers = {mb::AnswerCancel};
    EXPECT_EQ(runAsOrdinaryUser(), RunOutcome::Cancelled);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 0 Datensätze exportiert");
    EXPECT_TRUE(host.endEnabled);
    EXPECT_FALSE(host.ended);
}

// A missing folder is found before the first row, although the workbook is
// written only at its end: the error is shown and the run returns, without
// ending the program.
TEST_F(ExcelExport, MissingFolderIsFoundBeforeTheFirstRow) {
    xls = dir.file("gone/familie.xls");
    EXPECT_EQ(run(ThreeIndividuals), RunOutcome::Refused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Fehler Nummer 76 in Modul Export_Excel Pfad nicht gefunden („" + xls + "“)");
    EXPECT_EQ(host.messages[0].buttons, mb::Critical);
    EXPECT_EQ(host.messages[0].title, "Fehler in Quarnel");
    EXPECT_TRUE(host.progress.empty());
    EXPECT_FALSE(host.ended);
    EXPECT_TRUE(host.exportEnabled);
}

} // namespace
} // namespace quarnel::test
