// Notes and sources that individuals point to are read a second time, from
// where their records stand: they must come out in the file's character set
// like every other line.

#include "ScriptedHost.h"
#include "TempDir.h"
#include "Transcode.h"
#include "export/TextExport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quarnel;
using namespace quarnel::test;

namespace {

std::string family(const std::string& charset) {
    return "0 HEAD\n1 CHAR " + charset +
           "\n0 @I1@ INDI\n1 NAME Jörg /Müller/\n1 NOTE @N1@\n1 SOUR @S1@\n2 PAGE Seite fünf\n"
           "0 @I2@ INDI\n1 NAME Åse /Grønhøj/\n1 SNOTE @N1@\n"
           "0 @N1@ NOTE Geboren in Köln,\n1 CONT getauft in Gießen\n"
           "0 @S1@ SOUR\n1 TITL Kirchenbuch Orléans\n2 CONC  (Übersicht)\n0 TRLR\n";
}

const std::string expected = "Index#Nachname#Vorname#Anmerkungen#Quellen\r\n"
                             "I1#Müller#Jörg#Geboren in Köln, getauft in Gießen#"
                             "Kirchenbuch Orléans (Übersicht), Seite fünf#\r\n"
                             "I2#Grønhøj#Åse#Geboren in Köln, getauft in Gießen##\r\n";

} // namespace

TEST(SharedTextEncoding, PointersResolveInEveryCharacterSet) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8", family("UTF-8")},
        {"utf-16 le with bom", "\xFF\xFE" + iconvFromUtf8(family("UNICODE"), "UTF-16LE")},
        {"utf-16 be without bom", iconvFromUtf8(family("UNICODE"), "UTF-16BE")},
        {"ansel", anselFromUtf8(family("ANSEL"))},
        {"windows-1252", iconvFromUtf8(family("ANSI"), "CP1252")},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("familie.ged"), c.bytes);
        ScriptedHost host;
        host.fields = FieldSelection();
        for (int box : {1, 2, 9, 10})
            host.fields.set(box);
        ExportPaths paths{dir.file("familie.ged"), dir.file("familie.txt")};
        TextTarget target(paths.ExportFilePath);
        EXPECT_EQ(runExport(host, paths, target), RunOutcome::Completed) << c.name;
        EXPECT_EQ(readFile(paths.ExportFilePath), expected) << c.name;
    }
}
