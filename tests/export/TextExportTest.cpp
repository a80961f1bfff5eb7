#include "export/TextExport.h"

#include "FailingSink.h"
#include "ScriptedHost.h"
#include "TempDir.h"
#include "runtime/LineWriter.h"
#include "runtime/NumberFormat.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <vector>

using namespace quarnel;
using namespace quarnel::test;

namespace {

const std::string sample = std::string(QUARNEL_SOURCE_DIR) + "/samples/familie.ged";

const std::string sampleDefault =
    "Index#Nachname#Vorname#Geburtsdatum#Gebortsort#Taufdatum#Taufort#Todesdatum#Todesort#Family#"
    "\r\n"
    "I1#Müller#Johann Georg#1850-01-12#Köln#1850-01-14#Köln, St. "
    "Gereon#1921-03-03#Düsseldorf#F1#\r\n"
    "I2#Schäfer#Anna Maria#ABT 1852#Bonn###1930-05#Köln#F1#\r\n"
    "I3#Müller#Friedrich#1877-02-07#Köln#1877-02-11#Köln###F2#\r\n"
    "I4#Groß#Elisabeth#1880-08-23#Würzburg###BEF 1950#Hamburg#F2#\r\n"
    "I5#Müller#Käthe#1905-12-01#Hamburg-Altona#1905-12-24#Hamburg, St. Michaelis####\r\n";

struct TextRun {
    TempDir dir;
    ScriptedHost host;
    ExportPaths paths;

    explicit TextRun(const std::string& ged = sample) {
        paths.GEDFilePath = ged;
        paths.ExportFilePath = dir.file("familie.txt");
    }
    RunOutcome go() {
        TextTarget target(paths.ExportFilePath);
        return runExport(host, paths, target);
    }
    std::string output() const { return readFile(paths.ExportFilePath); }
};

} // namespace

TEST(TextExport, WritesTheSampleWithItsStatusTexts) {
    TextRun run;
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.output(), sampleDefault);
    EXPECT_EQ(run.host.progress,
              (std::vector<std::string>{"Ausgabedatei : Exportiere Datensatz Nummer 1",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 2",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 3",
                                        "Ausgabedatei : Exportiere Datensatz Nummer 4"}));
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert");
    EXPECT_TRUE(run.host.messages.empty());
    EXPECT_FALSE(run.host.exportEnabled);
    EXPECT_TRUE(run.host.endEnabled);
    EXPECT_FALSE(run.host.ended);
}

TEST(TextExport, HeaderAndLinesFollowTheSelectedBoxes) {
    struct Case {
        std::vector<int> boxes;
        const char* header;
        const char* firstLine;
    };
    for (const auto& [boxes, header, firstLine] : {
             Case{{1, 2, 10},
                  "Index#Nachname#Vorname#Quellen",
                  "I1#Müller#Johann Georg#Kirchenbuch St. Gereon, Taufen 1850#"},
             Case{{1, 2, 6, 7, 9},
                  "Index#Nachname#Vorname#Beruf#Geschlecht#Anmerkungen#",
                  "I1#Müller#Johann Georg#Bäckermeister#Männlich#Johann Georg übernahm 1878 die "
                  "Bäckerei seines Vaters in der Severinstraße und führte sie bis zu seinem Tod.#"},
         }) {
        TextRun run;
        run.host.fields = FieldSelection();
        for (int box : boxes)
            run.host.fields.set(box);
        run.go();
        std::string out = run.output();
        EXPECT_EQ(out.substr(0, out.find("\r\n")), header);
        std::size_t second = out.find("\r\n") + 2;
        EXPECT_EQ(out.substr(second, out.find("\r\n", second) - second), firstLine);
    }
}

TEST(TextExport, BoxesChangedDuringTheRunApplyFromTheNextRecordOn) {
    // The window's boxes can be clicked while the export runs: from the
    // record whose progress text comes after the click, its lines follow
    // the new selection.
    struct ClickingHost : ScriptedHost {
        void setProgress(std::string_view text) override {
            ScriptedHost::setProgress(text);
            if (progress.size() == 2) {
                fields.set(3, false);
                fields.set(6);
            }
        }
    };
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            out.push_back(text.substr(at, end - at));
        return out;
    };
    TextRun clicked;
    ClickingHost host;
    TextTarget target(clicked.paths.ExportFilePath);
    EXPECT_EQ(runExport(host, clicked.paths, target), RunOutcome::Completed);

    TextRun changed;
    changed.host.fields.set(3, false);
    changed.host.fields.set(6);
    changed.go();

    std::vector<std::string> expected = lines(sampleDefault);
    std::vector<std::string> after = lines(changed.output());
    ASSERT_EQ(after.size(), 6u);
    std::copy(after.begin() + 2, after.end(), expected.begin() + 2);
    EXPECT_EQ(lines(clicked.output()), expected);
    EXPECT_NE(after[2], lines(sampleDefault)[2]);
}

TEST(TextExport, OneIndividualAndNone) {
    TextRun one;
    writeFile(one.dir.file("eins.ged"), "0 HEAD\n0 @I7@ INDI\n1 NAME Karl /Meier/\n0 TRLR\n");
    one.paths.GEDFilePath = one.dir.file("eins.ged");
    one.go();
    EXPECT_EQ(one.output(), "Index#Nachname#Vorname#Geburtsdatum#Gebortsort#Taufdatum#Taufort#"
                            "Todesdatum#Todesort#Family#\r\nI7#Meier#Karl########\r\n");
    EXPECT_EQ(one.host.lastStatus(), "Ausgabedatei : 1 Datensätze exportiert");
    EXPECT_TRUE(one.host.progress.empty());

    TextRun none;
    writeFile(none.dir.file("leer.ged"), "0 HEAD\n0 TRLR\n");
    none.paths.GEDFilePath = none.dir.file("leer.ged");
    EXPECT_EQ(none.go(), RunOutcome::NoIndividuals);
    EXPECT_FALSE(std::filesystem::exists(none.paths.ExportFilePath)) << "an empty file looks done";
    EXPECT_EQ(none.host.lastStatus(), "Keine Personen (0 @…@ INDI) in der Datei gefunden");
    EXPECT_TRUE(none.host.endEnabled);
}

TEST(TextExport, ExistingFileYesReplacesIt) {
    TextRun run;
    writeFile(run.paths.ExportFilePath, "alter Inhalt\r\n");
    run.host.answers = {mb::AnswerYes};
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.output(), sampleDefault);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text, "Existierende Datei überschreiben ?");
    EXPECT_EQ(run.host.messages[0].buttons, mb::YesNo);
    EXPECT_EQ(run.host.messages[0].title, "Quarnel");
}

// "Nein" leads to the warning; its OK appends, its "Abbrechen" leaves the
// file as it was and the name box ready for another name.
TEST(TextExport, ExistingFileNoWarnsThenOkAppendsAbbrechenKeeps) {
    for (int answer : {mb::AnswerOK, mb::AnswerCancel}) {
        TextRun run;
        writeFile(run.paths.ExportFilePath, "alter Inhalt\r\n");
        run.host.answers = {mb::AnswerNo, answer};
        const bool ok = answer == mb::AnswerOK;
        EXPECT_EQ(run.go(), ok ? RunOutcome::Completed : RunOutcome::NotRun);
        EXPECT_EQ(run.output(), "alter Inhalt\r\n" + (ok ? sampleDefault : ""));
        ASSERT_EQ(run.host.messages.size(), 2u);
        EXPECT_EQ(run.host.messages[1].text, "Bitte ändern Sie den Dateinamen ab, die Daten werden "
                                             "ansonsten an die Originaldatei angehängt !");
        EXPECT_EQ(run.host.messages[1].buttons, mb::OKCancel);
        EXPECT_EQ(run.host.nameBoxFocused, ok ? 0 : 1);
        EXPECT_EQ(run.host.statuses.empty(), !ok);
        EXPECT_TRUE(run.host.exportEnabled == !ok) << "Exportieren stays for another name";
    }
}

TEST(TextExport, FatalErrorShowsNumberModuleAndDescriptionAndEndsTheProgram) {
    TextRun run(std::string(QUARNEL_SOURCE_DIR) + "/gibt-es-nicht.ged");
    EXPECT_EQ(run.go(), RunOutcome::Fatal);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text,
              "Fehler Nummer 53 in Modul Export_Text Datei nicht gefunden („" +
                  run.paths.GEDFilePath + "“)");
    EXPECT_EQ(run.host.messages[0].buttons, mb::Critical);
    EXPECT_EQ(run.host.messages[0].title, "Fehler in Quarnel");
    EXPECT_TRUE(run.host.ended);
}

namespace {

// The output folder refuses new files until `repair` is called.
struct LockedFolder {
    TextRun run;
    std::string folder;
    LockedFolder() {
        folder = run.dir.file("aus");
        std::filesystem::create_directory(folder);
        ::chmod(run.dir.path().c_str(), 0755);
        ::chmod(folder.c_str(), 0555);
        run.paths.ExportFilePath = folder + "/familie.txt";
    }
    void repair() {
        uid_t previous = static_cast<uid_t>(::setfsuid(0)); // as the folder's owner again
        ::chmod(folder.c_str(), 0777);
        ::setfsuid(previous);
    }
};

} // namespace

// A folder without the right to make the file, before anything is written:
// error 70 is a missing right here, not a file open elsewhere. Its message,
// nothing written, and the window takes over again with the name box
// focused; once the folder is writable the same export works.
TEST(TextExport, UnwritableFolderReturnsToTheWindow) {
    LockedFolder locked;
    RunOutcome outcome;
    {
        AsOrdinaryUser user;
        outcome = locked.run.go();
    }
    EXPECT_EQ(outcome, RunOutcome::Refused);
    ASSERT_EQ(locked.run.host.messages.size(), 1u);
    EXPECT_EQ(locked.run.host.messages[0].text,
              "Fehler Nummer 70 in Modul Export_Text Zugriff verweigert (keine Berechtigung für „" +
                  locked.run.paths.ExportFilePath + "“)");
    EXPECT_EQ(locked.run.host.messages[0].buttons, mb::Critical);
    EXPECT_EQ(locked.run.host.messages[0].title, "Fehler in Quarnel");
    EXPECT_FALSE(locked.run.host.ended);
    EXPECT_TRUE(locked.run.host.exportEnabled);
    EXPECT_TRUE(locked.run.host.endEnabled);
    EXPECT_EQ(locked.run.host.nameBoxFocused, 1);
    EXPECT_TRUE(locked.run.host.statuses.empty());
    EXPECT_FALSE(std::filesystem::exists(locked.run.paths.ExportFilePath));

    locked.repair();
    {
        AsOrdinaryUser user;
        outcome = locked.run.go();
    }
    EXPECT_EQ(outcome, RunOutcome::Completed);
    EXPECT_EQ(locked.run.output(), sampleDefault);
}

namespace {

// A GED file of n individuals, enough to make the writer flush on the way.
std::string manyIndividuals(const TempDir& dir, int n) {
    std::string ged = "0 HEAD\n";
    for (int i = 1; i <= n; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Vorname /Nachname" + std::to_string(i) +
               "/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Ort\n";
    writeFile(dir.file("viele.ged"), ged);
    return dir.file("viele.ged");
}

std::size_t countLines(const std::string& s) {
    return std::count(s.begin(), s.end(), '\n');
}

} // namespace

// The device took 100,000 bytes; a line it took only in part is taken back,
// so the file ends with its last whole line.
TEST(TextExport, DeviceRefusingMidRunCancelKeepsWhatWasWritten) {
    TempDir dir;
    ScriptedHost host;
    ExportPaths paths{manyIndividuals(dir, 5000), dir.file("aus.txt")};
    FailingSink sink(100000, err::PermissionDenied);
    host.answers = {mb::AnswerCancel};
    TextTarget target(sink);
    EXPECT_EQ(runExport(host, paths, target), RunOutcome::Cancelled);
    EXPECT_GT(sink.bytes.size(), 99000u);
    EXPECT_TRUE(sink.bytes.ends_with("#\r\n"));
    ASSERT_GT(countLines(sink.bytes), 1u);
    // The status counts the data lines that reached the device whole.
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : " + formatGrouped(countLines(sink.bytes) - 1) +
                                     " Datensätze exportiert");
    EXPECT_TRUE(host.endEnabled);
    EXPECT_FALSE(host.ended);
}

TEST(TextExport, DiskFullIsFatalAndKeepsWhatWasWritten) {
    TempDir dir;
    ScriptedHost host;
    ExportPaths paths{manyIndividuals(dir, 5000), dir.file("aus.txt")};
    FailingSink sink(100000, err::DiskFull);
    TextTarget target(sink);
    EXPECT_EQ(runExport(host, paths, target), RunOutcome::Fatal);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.ended);
    EXPECT_GT(sink.bytes.size(), 99000u);
    EXPECT_TRUE(sink.bytes.ends_with("#\r\n"));
    EXPECT_EQ(host.messages[0].text,
              "Fehler Nummer 61 in Modul Export_Text Datenträger voll (die Ausgabedatei enthält " +
                  formatGrouped(countLines(sink.bytes) - 1) + " vollständige Datensätze: „" +
                  paths.ExportFilePath + "“)");
    EXPECT_EQ(sink.bytes.substr(0, 6), "Index#");
}

// A line of a long note is written from where the note lies (not copied
// into the line): its bytes are those of a short one, a # in it included.
TEST(TextExport, ALongNoteIsWrittenAsAShortOneIs) {
    struct Case {
        const char* name;
        std::string piece; // each CONC line's value
    };
    const Case cases[] = {
        {"plain", std::string(400, 'w') + "ä"},
        {"with #", "Nr. #" + std::string(400, 'w') + "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRun run;
        std::string ged = "0 HEAD\n0 @I1@ INDI\n1 NAME Karl /Meier/\n1 NOTE Anfang\n";
        std::string note = "Anfang";
        while (note.size() < 3 * LineWriter::heldFrom) {
            ged += "2 CONC " + c.piece + "\n";
            note += c.piece;
        }
        writeFile(run.dir.file("lang.ged"), ged + "0 @I2@ INDI\n1 NAME Anna /Alt/\n0 TRLR\n");
        run.paths.GEDFilePath = run.dir.file("lang.ged");
        run.host.fields = FieldSelection();
        for (int box : {1, 9, 2})
            run.host.fields.set(box);
        EXPECT_EQ(run.go(), RunOutcome::Completed);
        std::string written;
        for (std::size_t from = 0, hash; from <= note.size(); from = hash + 1) {
            hash = std::min(note.find('#', from), note.size());
            written += note.substr(from, hash - from);
            if (hash < note.size()) written += "\xEF\xBC\x83";
        }
        EXPECT_EQ(run.output(), "Index#Nachname#Vorname#Anmerkungen#\r\nI1#Meier#Karl#" + written +
                                    "#\r\nI2#Alt#Anna##\r\n");
    }
}
