// The text export with the family boxes: the parents' columns and the
// families' file beside the output.

#include "export/TextExport.h"

#include "ScriptedHost.h"
#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quarnel;
using namespace quarnel::test;

namespace {

const std::string sample = std::string(QUARNEL_SOURCE_DIR) + "/samples/familie.ged";

const std::string sampleFamilies =
    "Index#Mann#Frau#Heiratsdatum#Heiratsort#Scheidungsdatum#Kinder#\r\n"
    "F1#I1#I2#1875-05-08#Köln##I3#\r\n"
    "F2#I3#I4#1904-06-02#Hamburg##I5#\r\n";

FieldSelection boxes(std::initializer_list<int> list) {
    FieldSelection fields;
    for (int box : list) fields.set(box);
    return fields;
}

struct FamilyRun {
    TempDir dir;
    ScriptedHost host;
    ExportPaths paths;

    explicit FamilyRun(FieldSelection fields) {
        host.fields = fields;
        paths.GEDFilePath = sample;
        paths.ExportFilePath = dir.file("familie.txt");
    }
    RunOutcome go() {
        TextTarget target(paths.ExportFilePath);
        return runExport(host, paths, target);
    }
    std::string persons() const { return readFile(paths.ExportFilePath); }
    std::string families() const { return readFile(dir.file("familie-Familien.txt")); }
    bool familiesExist() const { return std::filesystem::exists(dir.file("familie-Familien.txt")); }
};

} // namespace

TEST(FamilyText, TheFamiliesFileStandsBesideTheOutput) {
    struct Case {
        const char* output;
        const char* families;
    };
    for (const auto& [output, families] : {
             Case{"familie.txt", "familie-Familien.txt"},
             Case{"/tmp/aus/x.txt", "/tmp/aus/x-Familien.txt"},
             Case{"ohne", "ohne-Familien"},
             Case{"/tmp/a.b/ohne", "/tmp/a.b/ohne-Familien"},
             Case{"/tmp/.versteckt", "/tmp/.versteckt-Familien"},
             Case{"zwei.punkte.txt", "zwei.punkte-Familien.txt"},
         })
        EXPECT_EQ(familiesFileOf(output), families) << output;
}

TEST(FamilyText, ParentsColumnsAndFamiliesFile) {
    FamilyRun run(boxes({1, 2, 8, 11, 12}));
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    EXPECT_EQ(run.persons(), "Index#Nachname#Vorname#Family#Eltern#Vater#Mutter#\r\n"
                             "I1#Müller#Johann Georg#F1####\r\n"
                             "I2#Schäfer#Anna Maria#F1####\r\n"
                             "I3#Müller#Friedrich#F2#F1#I1#I2#\r\n"
                             "I4#Groß#Elisabeth#F2####\r\n"
                             "I5#Müller#Käthe##F2#I3#I4#\r\n");
    EXPECT_EQ(run.families(), sampleFamilies);
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert, 2 Familien");
}

// The families are counted as the individuals are, "1 Familie" for one.
TEST(FamilyText, TheCompletionTextCountsTheFamilies) {
    for (const auto& [ged, status] :
         {std::pair{"0 @I1@ INDI\n1 NAME A /B/\n0 @F1@ FAM\n1 HUSB @I1@\n",
                    "Ausgabedatei : 1 Datensätze exportiert, 1 Familie"},
          std::pair{"0 @I1@ INDI\n1 NAME A /B/\n", "Ausgabedatei : 1 Datensätze exportiert, 0 Familien"}}) {
        FamilyRun run(boxes({1, 2, 12}));
        run.paths.GEDFilePath = run.dir.file("f.ged");
        writeFile(run.paths.GEDFilePath, std::string("0 HEAD\n") + ged + "0 TRLR\n");
        EXPECT_EQ(run.go(), RunOutcome::Completed);
        EXPECT_EQ(run.host.lastStatus(), status);
    }
}

// "Quellen" gets the "#" it lacks as the last label once labels follow it.
TEST(FamilyText, SourcesBeforeTheParentsKeepTheColumnsApart) {
    FamilyRun run(boxes({1, 2, 10, 11}));
    EXPECT_EQ(run.go(), RunOutcome::Completed);
    std::string persons = run.persons();
    EXPECT_EQ(persons.substr(0, persons.find("\r\n")),
              "Index#Nachname#Vorname#Quellen#Eltern#Vater#Mutter#");
    EXPECT_FALSE(run.familiesExist());
    EXPECT_EQ(run.host.lastStatus(), "Ausgabedatei : 5 Datensätze exportiert");
}

// One question covers both files; "Ja" replaces both, "Nein" and the
// warning's OK continue both, its "Abbrechen" leaves both as they are.
TEST(FamilyText, TheExistingFileQuestionCoversBothFiles) {
    struct Case {
        const char* name;
        bool personsThere;
        bool familiesThere;
        std::vector<int> answers;
    };
    const std::vector<int> yes{mb::AnswerYes};
    const std::vector<int> noOk{mb::AnswerNo, mb::AnswerOK};
    const std::vector<int> noCancel{mb::AnswerNo, mb::AnswerCancel};
    for (const auto& c : {
             Case{"both there, Ja", true, true, yes},
             Case{"only the families' file there, Ja", false, true, yes},
             Case{"both there, Nein, OK", true, true, noOk},
             Case{"only the families' file there, Nein, OK", false, true, noOk},
             Case{"both there, Nein, Abbrechen", true, true, noCancel},
             Case{"only the families' file there, Nein, Abbrechen", false, true, noCancel},
         }) {
        SCOPED_TRACE(c.name);
        FamilyRun run(boxes({1, 2, 12}));
        const std::string old = "alt\r\n";
        if (c.personsThere) writeFile(run.paths.ExportFilePath, old);
        if (c.familiesThere) writeFile(run.dir.file("familie-Familien.txt"), old);
        run.host.answers.assign(c.answers.begin(), c.answers.end());
        const bool cancelled = c.answers == noCancel;
        EXPECT_EQ(run.go(), cancelled ? RunOutcome::NotRun : RunOutcome::Completed);
        ASSERT_GE(run.host.messages.size(), 1u);
        EXPECT_EQ(run.host.messages[0].text, "Existierende Datei überschreiben ?");
        if (cancelled) {
            EXPECT_EQ(run.families(), old);
            EXPECT_EQ(std::filesystem::exists(run.paths.ExportFilePath), c.personsThere);
            if (c.personsThere) EXPECT_EQ(run.persons(), old);
            continue;
        }
        std::string keptFamilies = c.answers == noOk ? old : "";
        std::string keptPersons = c.answers == noOk && c.personsThere ? old : "";
        EXPECT_EQ(run.families(), keptFamilies + sampleFamilies);
        EXPECT_TRUE(run.persons().starts_with(keptPersons + "Index#Nachname#Vorname#\r\n"));
    }
}

// Without individuals neither file is left behind.
TEST(FamilyText, FamiliesWithoutIndividualsLeaveNoFile) {
    FamilyRun run(boxes({1, 2, 12}));
    writeFile(run.dir.file("nur.ged"), "0 HEAD\n0 @F1@ FAM\n1 HUSB @I1@\n0 TRLR\n");
    run.paths.GEDFilePath = run.dir.file("nur.ged");
    EXPECT_EQ(run.go(), RunOutcome::NoIndividuals);
    EXPECT_FALSE(std::filesystem::exists(run.paths.ExportFilePath));
    EXPECT_FALSE(run.familiesExist());
}

// The families' file is the output as much as the output itself: another
// run's, or the GED file, is not written to.
TEST(FamilyText, TheGedFileAsTheFamiliesFileIsRefused) {
    FamilyRun run(boxes({1, 2, 12}));
    std::filesystem::copy_file(sample, run.dir.file("familie-Familien.txt"));
    run.paths.GEDFilePath = run.dir.file("familie-Familien.txt");
    EXPECT_EQ(run.go(), RunOutcome::Refused);
    EXPECT_EQ(readFile(run.paths.GEDFilePath), readFile(sample));
}
