// The same small family written in every character set GED files come in,
// each exported to text through the real export run: every export must be the
// same UTF-8 text.

#include "ScriptedHost.h"
#include "TempDir.h"
#include "Transcode.h"
#include "export/TextExport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace quarnel;
using namespace quarnel::test;

namespace {

// The family in UTF-8, with the header's character set left open. Between
// them its names and places hold ä, ö, ü, Ö, ß, é, å, Å and ø.
std::string family(const std::string& charset, bool withPolishAunt, const char* lineEnd) {
    std::string lines[] = {
        "0 HEAD",
        "1 SOUR QUARNEL",
        "1 CHAR " + charset,
        "0 @I1@ INDI",
        "1 NAME Jörg /Müller/",
        "1 SEX M",
        "1 BIRT",
        "2 DATE 3 MAR 1850",
        "2 PLAC Köln",
        "1 OCCU Bäckermeister",
        "1 FAMS @F1@",
        "0 @I2@ INDI",
        "1 NAME Åse Sofie /Grønhøj/",
        "1 SEX F",
        "1 BIRT",
        "2 DATE 1852",
        "2 PLAC Gießen",
        "1 DEAT",
        "2 DATE 12 JUN 1920",
        "2 PLAC Orléans",
        "1 OCCU Ölmüllerin",
        "1 FAMS @F1@",
    };
    std::string text;
    for (const auto& line : lines)
        text += line + lineEnd;
    // Ł, ł, ę, ó and ź: only in the character sets that have them.
    if (withPolishAunt)
        text += std::string("0 @I3@ INDI") + lineEnd + "1 NAME Łucja /Wałęsa/" + lineEnd +
                "1 SEX F" + lineEnd + "1 BIRT" + lineEnd + "2 PLAC Łódź" + lineEnd;
    text += std::string("0 @F1@ FAM") + lineEnd + "1 HUSB @I1@" + lineEnd + "0 TRLR" + lineEnd;
    return text;
}

const std::string header = "Index#Nachname#Vorname#Geburtsdatum#Gebortsort#Taufdatum#Taufort#"
                           "Todesdatum#Todesort#Beruf#Geschlecht#Family#\r\n";
const std::string firstTwo =
    "I1#Müller#Jörg#1850-03-03#Köln#####Bäckermeister#Männlich#F1#\r\n"
    "I2#Grønhøj#Åse Sofie#1852#Gießen###1920-06-12#Orléans#Ölmüllerin#Weiblich#F1#\r\n";
const std::string polishAunt = "I3#Wałęsa#Łucja##Łódź######Weiblich##\r\n";

struct Exported {
    std::string text;
    std::string status;
};

Exported exportText(const std::string& gedBytes) {
    TempDir dir;
    writeFile(dir.file("familie.ged"), gedBytes);
    ScriptedHost host;
    host.fields = FieldSelection();
    for (int box = 1; box <= 8; ++box)
        host.fields.set(box);
    ExportPaths paths{dir.file("familie.ged"), dir.file("familie.txt")};
    TextTarget target(paths.ExportFilePath);
    EXPECT_EQ(runExport(host, paths, target), RunOutcome::Completed);
    EXPECT_TRUE(host.messages.empty());
    return {readFile(paths.ExportFilePath), host.lastStatus()};
}

using Encoder = std::function<std::string(const std::string&)>;

Encoder viaIconv(const char* charset, std::string mark = "") {
    return [charset, mark](const std::string& utf8) { return mark + iconvFromUtf8(utf8, charset); };
}

} // namespace

TEST(EncodedFamily, EveryCharacterSetExportsTheSameText) {
    struct Case {
        const char* name;
        const char* charset; // the header's 1 CHAR
        Encoder encode;
        bool polish; // the set has Ł, ł, ę and ź
        const char* lineEnd;
    };
    const Case cases[] = {
        {"utf-8", "UTF-8", [](const std::string& s) { return s; }, true, "\n"},
        {"utf-8 with bom", "UTF-8", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }, true,
         "\r\n"},
        {"utf-16 le with bom", "UNICODE", viaIconv("UTF-16LE", "\xFF\xFE"), true, "\r\n"},
        {"utf-16 be with bom", "UNICODE", viaIconv("UTF-16BE", "\xFE\xFF"), true, "\n"},
        {"utf-16 le without bom", "UNICODE", viaIconv("UTF-16LE"), true, "\r\n"},
        {"ansel", "ANSEL", anselFromUtf8, true, "\r\n"},
        {"windows-1252", "ANSI", viaIconv("CP1252"), false, "\r\n"},
        {"cp850", "IBMPC", viaIconv("CP850"), false, "\r\n"},
        {"mac os roman", "MACINTOSH", viaIconv("MACINTOSH"), false, "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exported out = exportText(c.encode(family(c.charset, c.polish, c.lineEnd)));
        EXPECT_EQ(out.text, header + firstTwo + (c.polish ? polishAunt : ""));
        EXPECT_EQ(out.status, c.polish ? "Ausgabedatei : 3 Datensätze exportiert"
                                       : "Ausgabedatei : 2 Datensätze exportiert");
    }
}

TEST(EncodedFamily, UtfEightBytesWinOverAHeaderThatSaysAnsel) {
    Exported out = exportText(family("ANSEL", true, "\n"));
    EXPECT_EQ(out.text, header + firstTwo + polishAunt);
}

TEST(EncodedFamily, MalformedBytesNeverStopTheExport) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string line; // the individual's line in the export: boxes 1 to 3
    };
    const Case cases[] = {
        {"utf-8 declared, Windows-1252 bytes and a cut sequence",
         "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME J\xF6rg /M\xFCller/\n1 BIRT\n2 PLAC K\xC3",
         "I1#M\uFFFDller#J\uFFFDrg##K\uFFFD#"},
        {"utf-16 with an odd last byte",
         iconvFromUtf8("0 HEAD\n0 @I1@ INDI\n1 NAME Jörg /Müller/\n", "UTF-16LE") + "\x0A",
         "I1#Müller#Jörg###"},
        {"utf-16 with lone surrogates",
         iconvFromUtf8("0 @I1@ INDI\n1 NAME J", "UTF-16BE") + std::string("\xD8\x00", 2) +
             iconvFromUtf8("rg /M", "UTF-16BE") + std::string("\xDC\x00", 2) +
             iconvFromUtf8("ller/", "UTF-16BE"),
         "I1#M\uFFFDller#J\uFFFDrg###"},
        {"ansel with an unassigned byte and a diacritic at the end",
         "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME J\xBBrg /M\xE8uller/\n"
         "1 BIRT\n2 PLAC Bonn\xE8\n",
         "I1#Müller#J\uFFFDrg##Bonn\u0308#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("kaputt.ged"), c.bytes);
        ScriptedHost host;
        host.fields = FieldSelection();
        for (int box = 1; box <= 3; ++box)
            host.fields.set(box);
        ExportPaths paths{dir.file("kaputt.ged"), dir.file("kaputt.txt")};
        TextTarget target(paths.ExportFilePath);
        EXPECT_EQ(runExport(host, paths, target), RunOutcome::Completed);
        EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 1 Datensätze exportiert");
        EXPECT_EQ(readFile(paths.ExportFilePath),
                  "Index#Nachname#Vorname#Geburtsdatum#Gebortsort#\r\n" + c.line + "\r\n");
    }
}
