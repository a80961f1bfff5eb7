#include "ged/FieldSelection.h"
#include "CollectedRecords.h"
#include "ged/RecordScanner.h"
#include "ged/GedLine.h"
#include "runtime/LineEnds.h"
#include "runtime/RuntimeError.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace quarnel;

namespace quarnel {
void PrintTo(const GEDRecord& r, std::ostream* os) {
    for (auto f : everyField<std::string>) *os << '[' << r.*f << ']';
}
} // namespace quarnel

namespace {

using Collected = test::CollectedRecords;

Collected scan(const std::vector<std::string>& lines, bool withNotes = true) {
    Collected c;
    RecordScanner scanner(c, withNotes);
    for (const auto& l : lines) scanner.line(l);
    scanner.finish();
    return c;
}

struct Case {
    const char* name;
    std::vector<std::string> lines; // after "0 @I1@ INDI"
    GEDRecord expected;
};

// Each case's lines as the one individual I1 of a file.
void expectRecords(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        std::vector<std::string> lines = {"0 @I1@ INDI"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        Collected got = scan(lines);
        GEDRecord expected = c.expected;
        expected.IndexNr = "I1";
        ASSERT_EQ(got.records.size(), 1u) << c.name;
        EXPECT_EQ(got.records[0], expected) << c.name;
    }
}

} // namespace

TEST(RecordScanner, FillsTheRecordOfOneIndividual) {
    const std::vector<Case> cases = {
        {"birth with date and place",
         {"1 NAME Anna /Schmidt/", "1 SEX F", "1 BIRT", "2 DATE 3 MAR 1850", "2 PLAC Köln"},
         {.Nachname = "Schmidt", .Vorname = "Anna", .GebDatum = "1850-03-03", .GebOrt = "Köln",
          .Geschlecht = "Weiblich"}},
        {"death after a birth without place gets its own dates",
         {"1 BIRT", "2 DATE 1850", "1 DEAT", "2 DATE 1901", "2 PLAC Bonn"},
         {.GebDatum = "1850", .TodDatum = "1901", .TodOrt = "Bonn"}},
        {"place before date keeps the date",
         {"1 CHR", "2 PLAC Bonn", "2 DATE 1 JAN 1900"},
         {.TaufDatum = "1900-01-01", .TaufOrt = "Bonn"}},
        {"adult christening counts as christening",
         {"1 CHRA", "2 DATE 1900"}, {.TaufDatum = "1900"}},
        {"dates of other events change nothing",
         {"1 BIRT", "2 DATE 1850", "1 RESI", "2 DATE 1870", "1 CHAN", "2 DATE 1 JAN 2000"},
         {.GebDatum = "1850"}},
        {"level 3 changes nothing",
         {"1 BIRT", "2 DATE 1850", "3 DATE 1999", "2 PLAC", "3 CONC x", "3 PAGE 12"},
         {.GebDatum = "1850"}},
        {"name keeps the given name before the surname",
         {"1 NAME John /Smith/ Jr."}, {.Nachname = "Smith", .Vorname = "John"}},
        {"name without a slash", {"1 NAME Karl Friedrich"}, {.Vorname = "Karl Friedrich"}},
        {"name with one slash", {"1 NAME Karl /Meier"}, {.Nachname = "Meier", .Vorname = "Karl"}},
        {"surname only", {"1 NAME /Meier/"}, {.Nachname = "Meier"}},
        {"the first name is kept, later ones are aliases",
         {"1 NAME Karl /Meier/", "1 NAME /Schulz/", "1 NAME"},
         {.Nachname = "Meier", .Vorname = "Karl"}},
        {"a name line without a name leaves room for the next",
         {"1 NAME", "1 NAME Karl /Meier/"}, {.Nachname = "Meier", .Vorname = "Karl"}},
        {"a name without slashes takes its GIVN and SURN",
         {"1 NAME John Smith", "2 GIVN John", "2 SURN Smith", "1 NAME Johnny /Smith/"},
         {.Nachname = "Smith", .Vorname = "John"}},
        {"GIVN and SURN under a name with slashes change nothing",
         {"1 NAME Karl /Meier/", "2 GIVN Carl", "2 SURN Maier"},
         {.Nachname = "Meier", .Vorname = "Karl"}},
        {"surname first, given name after it",
         {"1 NAME /Ramalingam/ Vejayarani"},
         {.Nachname = "Ramalingam", .Vorname = "Vejayarani"}},
        {"baptism is a christening",
         {"1 BAPM", "2 DATE 1 JAN 1900", "2 PLAC Bonn"},
         {.TaufDatum = "1900-01-01", .TaufOrt = "Bonn"}},
        {"the first event of a kind counts, a later one fills what it left empty",
         {"1 BIRT", "2 DATE 1850", "1 BIRT", "2 DATE 1851", "2 PLAC Köln", "1 CHR", "2 PLAC Bonn",
          "1 BAPM", "2 DATE 1852", "2 PLAC Deutz", "1 DEAT", "2 DATE 1901", "1 DEAT",
          "2 DATE 1902"},
         {.GebDatum = "1850", .GebOrt = "Köln", .TaufDatum = "1852", .TaufOrt = "Bonn",
          .TodDatum = "1901"}},
        {"indented levels and runs of blanks",
         {"  1   NAME Karl /Meier/", "\t1 BIRT", "  2\t DATE 12 JAN 1900"},
         {.Nachname = "Meier", .Vorname = "Karl", .GebDatum = "1900-01-12"}},
        {"sex by the last character of the trimmed value",
         {"1 SEX M "}, {.Geschlecht = "Männlich"}},
        {"sex lower case", {"1 SEX m"}, {.Geschlecht = "Männlich"}},
        {"sex without value", {"1 SEX"}, {.Geschlecht = "Unbekannt"}},
        {"sex unknown", {"1 SEX U"}, {.Geschlecht = "Unbekannt"}},
        {"empty values are no error",
         {"1 OCCU", "1 BIRT", "2 PLAC", "2 DATE", "1 NOTE", "1 SOUR"}, {}},
        {"occupation trimmed", {"1 OCCU  Bäcker "}, {.Beruf = "Bäcker"}},
        {"every family once, in file order, without a void one",
         {"1 FAMS @F1@", "1 FAMS @VOID@", "1 FAMS @F2@", "1 FAMS @F1@", "1 FAMS"},
         {.Family = "F1; F2"}},
        {"every occupation once, an empty one changes nothing",
         {"1 OCCU Bauer", "1 OCCU", "1 OCCU  Müller ", "1 OCCU Bauer"},
         {.Beruf = "Bauer; Müller"}},
        {"a leading @@ stands for one @",
         {"1 NOTE @@me is a handle", "2 CONT @@x and @@y", "1 OCCU @@work", "1 BIRT",
          "2 PLAC @@home"},
         {.GebOrt = "@home", .Beruf = "@work", .Notiz = "@me is a handle @x and @@y"}},
        {"pointers without their records stay as written, a cited page follows",
         {"1 NOTE @N1@", "1 SNOTE @N2@", "1 SOUR @S9@", "2 PAGE S. 12"},
         {.Notiz = "@N1@; @N2@", .Quelle = "@S9@, S. 12"}},
        {"void pointers give nothing, nor does a page under them",
         {"1 NOTE @VOID@", "1 SOUR Kirchenbuch", "1 SOUR @VOID@", "2 PAGE 3"},
         {.Quelle = "Kirchenbuch"}},
        {"a page under an inline source changes nothing",
         {"1 SOUR Kirchenbuch", "2 PAGE 3"}, {.Quelle = "Kirchenbuch"}},
        {"note continued by CONC as it stands",
         {"1 NOTE Teil", "2 CONC eins", "2 CONC  zwei"}, {.Notiz = "Teileins zwei"}},
        {"CONT adds a blank", {"1 NOTE erste", "2 CONT zweite Zeile"}, {.Notiz = "erste zweite Zeile"}},
        {"a second note is appended",
         {"1 NOTE eins", "1 SOUR Kirchenbuch", "2 CONC  Bonn", "1 NOTE zwei"},
         {.Notiz = "eins; zwei", .Quelle = "Kirchenbuch Bonn"}},
        {"no separator after an empty note", {"1 NOTE", "1 NOTE zwei"}, {.Notiz = "zwei"}},
        {"note trimmed of blanks and tabs when written",
         {"1 NOTE \t text ", "2 CONC \t"}, {.Notiz = "text"}},
        {"CONC under an event changes nothing",
         {"1 BIRT", "2 CONC x", "2 DATE 1850"}, {.GebDatum = "1850"}},
        {"DATE under a note changes nothing", {"1 NOTE n", "2 DATE 1850"}, {.Notiz = "n"}},
        {"lower-case tags", {"1 birt", "2 date 1 jan 1900", "2 plac Köln"},
         {.GebDatum = "1900-01-01", .GebOrt = "Köln"}},
    };
    expectRecords(cases);
}

// Citations at every level, notes as text, names from GIVN only with a
// SURN, and empty pieces: what real files of many programs write.
TEST(RecordScanner, TakesWhatRealFilesWrite) {
    const std::vector<Case> cases = {
        {"citations under a name, a birth and an event, with their pages",
         {"1 NAME Karl /Meier/", "2 SOUR @S1@", "3 PAGE 5", "1 BIRT", "2 DATE 1850",
          "2 SOUR @S2@", "3 PAGE 7", "2 PLAC Köln", "1 EVEN", "2 TYPE Auswanderung",
          "2 SOUR @S3@", "3 PAGE 9"},
         {.Nachname = "Meier", .Vorname = "Karl", .GebDatum = "1850", .GebOrt = "Köln",
          .Quelle = "@S1@, 5; @S2@, 7; @S3@, 9"}},
        {"the same source cited with the same page once, with another page again",
         {"1 SOUR @S1@", "2 PAGE 5", "1 BIRT", "2 SOUR @S1@", "3 PAGE 5", "1 DEAT",
          "2 SOUR @S1@", "3 PAGE 6", "1 SOUR @S1@", "2 PAGE 5", "1 SOUR Buch", "1 CHR",
          "2 SOUR Buch"},
         {.Quelle = "@S1@, 5; @S1@, 6; Buch"}},
        {"an inline citation below level 1 with its continuations",
         {"1 DEAT", "2 SOUR Sterbebuch", "3 CONT Seite 4", "3 CONC 2", "3 NOTE nicht dies",
          "4 CONT auch nicht", "2 DATE 1901", "3 CONT nicht"},
         {.TodDatum = "1901", .Quelle = "Sterbebuch Seite 42"}},
        {"citations under a note and deeper down",
         {"1 NOTE n", "2 SOUR @S1@", "3 PAGE 1", "2 CONT m", "1 RESI", "2 PLAC Ulm",
          "3 SOUR @S2@", "4 PAGE 3", "4 DATA", "5 TEXT nicht", "3 PAGE nicht", "1 SOUR @S3@"},
         {.Notiz = "n m", .Quelle = "@S1@, 1; @S2@, 3; @S3@"}},
        {"a page under an inline citation below level 1 changes nothing",
         {"1 BIRT", "2 SOUR Buch", "3 PAGE 3", "2 SOUR @VOID@", "3 PAGE 4"},
         {.Quelle = "Buch"}},
        {"a citation that ends the record", {"1 BIRT", "2 SOUR @S1@"}, {.Quelle = "@S1@"}},
        {"the citations of a family are not the individual's",
         {"1 SOUR @S1@", "0 @F1@ FAM", "1 SOUR @S7@", "2 PAGE 1", "1 MARR", "2 SOUR @S8@",
          "3 PAGE 2"},
         {.Quelle = "@S1@"}},
        {"a name without slashes stays the given name when GIVN lists it without a SURN",
         {"1 NAME Oreguen ou Aourken", "2 GIVN Oreguen, ou, Aourken"},
         {.Vorname = "Oreguen ou Aourken"}},
        {"GIVN counts once a SURN follows it",
         {"1 NAME John Smith", "2 GIVN John", "2 SURN Smith"},
         {.Nachname = "Smith", .Vorname = "John"}},
        {"GIVN counts after a SURN", {"1 NAME John Smith", "2 SURN Smith", "2 GIVN John"},
         {.Nachname = "Smith", .Vorname = "John"}},
        {"an empty name takes its GIVN", {"1 NAME", "2 GIVN Anna"}, {.Vorname = "Anna"}},
        {"a note written as HTML is text",
         {"1 NOTE <p>Geboren in <B CLASS=\"ort\">Köln</B></p><P>Bäcker&nbsp;&amp;&nbsp;Müller"
          "</P>"},
         {.Notiz = "Geboren in Köln Bäcker & Müller"}},
        {"markup across continuation lines, in a source",
         {"1 SOUR <i>Kirchen", "2 CONC buch</i><br/", "2 CONC >&#228;lter", "1 NOTE <p>Erste",
          "2 CONC </p><p", "2 CONC >Zweite</p>"},
         {.Notiz = "Erste Zweite", .Quelle = "Kirchenbuch älter"}},
        {"no markup", {"1 NOTE <unbekannt> Müller & Sohn", "1 SOUR a < b & c"},
         {.Notiz = "<unbekannt> Müller & Sohn", .Quelle = "a < b & c"}},
        {"empty notes add nothing to the join",
         {"1 NOTE charm.", "1 NOTE", "1 NOTE ", "1 NOTE <p></p>", "1 NOTE He enlisted"},
         {.Notiz = "charm.; He enlisted"}},
        {"tabs at the ends of values go",
         {"1 NAME \tKarl\t/\tMeier\t/", "1 BIRT", "2 PLAC \tKöln\t", "2 DATE \t1850\t",
          "1 OCCU \tBauer\t", "1 SOUR @S1@", "2 PAGE \t12\t", "1 NOTE \tn\t"},
         {.Nachname = "Meier", .Vorname = "Karl", .GebDatum = "1850", .GebOrt = "Köln",
          .Beruf = "Bauer", .Notiz = "n", .Quelle = "@S1@, 12"}},
    };
    expectRecords(cases);
}

TEST(RecordScanner, RecordsStartAtEveryIndividualAndEndAtOtherRecords) {
    Collected got = scan({
        "0 HEAD", "1 NOTE header note", "0 @I1@ INDI", "1 NAME Anna /Schmidt/", "1 BIRT",
        "0 @F1@ FAM", "1 NOTE family note", "1 MARR", "2 DATE 1875", "0 @IMG1@ OBJE",
        "0 @P3@ indi", "1 NAME Karl /Meier/", "0 @i3@ INDI", "0 @I 4@ INDI", "0 @I5 INDI", "0 TRLR",
    });
    ASSERT_EQ(got.records.size(), 5u);
    EXPECT_EQ(got.starts, 1);
    EXPECT_EQ(got.numbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(got.lasts, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(got.records[0], (GEDRecord{.IndexNr = "I1", .Nachname = "Schmidt", .Vorname = "Anna"}));
    EXPECT_EQ(got.records[1], (GEDRecord{.IndexNr = "P3", .Nachname = "Meier", .Vorname = "Karl"}));
    EXPECT_EQ(got.records[2].IndexNr, "i3");
    EXPECT_EQ(got.records[3].IndexNr, "I 4");
    EXPECT_EQ(got.records[4].IndexNr, "I5");
}

TEST(RecordScanner, NoIndividualsNoRecords) {
    for (const auto& lines : std::vector<std::vector<std::string>>{
             {}, {"0 HEAD", "1 CHAR UTF-8", "0 @F1@ FAM", "0 TRLR"}}) {
        Collected c;
        RecordScanner scanner(c);
        for (const auto& l : lines) scanner.line(l);
        scanner.finish();
        EXPECT_EQ(c.starts, 0);
        EXPECT_TRUE(c.records.empty());
        EXPECT_EQ(scanner.RecordCount(), 0);
    }
}

TEST(RecordScanner, WithoutNotesAndSourcesTheirLinesAreIgnored) {
    Collected got = scan({"0 @I1@ INDI", "1 NOTE n", "2 CONC m", "1 SOUR s", "1 BIRT", "2 DATE 1850"},
                         false);
    EXPECT_EQ(got.records[0], (GEDRecord{.IndexNr = "I1", .GebDatum = "1850"}));
}

TEST(RecordScanner, DelimitersFarIntoALineAreFound) {
    std::string given(40000, 'a');
    Collected got = scan({"0 @I1@ INDI", "1 NAME " + given + " /Lang/", "1 FAMS " + given + "@F9@"});
    EXPECT_EQ(got.records[0].Nachname, "Lang");
    EXPECT_EQ(got.records[0].Vorname, given);
    EXPECT_EQ(got.records[0].Family, "F9");
}

// Lines as most files write them are recognised by their first bytes; the
// same lines with their tags in lower case take the general way. Both must
// fill the same records, also where the short way must not apply (a NUL
// after "1 BIRT", a tag that only starts like a known one, empty values).
TEST(RecordScanner, CommonLinesGiveWhatTheGeneralReadingGives) {
    using namespace std::string_literals;
    const std::vector<std::string> individual = {
        "0 @I1@ INDI", "1 NAME Karl /Meier/", "1 SEX M", "1 BIRT", "2 DATE 26 MAY 1784",
        "2 PLAC  Köln ", "1 CHR", "2 PLAC Bonn", "2 DATE 27.03.1784", "1 DEAT", "2 DATE ABT 1844",
        "2 PLAC Ulm", "1 OCCU  Bäcker", "1 FAMS @F1@", "1 FAMC @F2@", "1 NOTE erste",
        "2 CONC  Zeile", "2 CONT zweite", "1 SOUR Kirchenbuch", "2 CONT Seite 3", "1 CHAN",
        "2 DATE 1 JAN 2000", "1 BIRT\0\0"s, "2 DATE 1800", "1 SEX ", "1 SEXY X", "1 DEATH",
        "2 DATE ", "2 PLAC", "1 CHRA", "2 DATE 1.02.1801", "1 NOTE", "2 CONT", "1 OCCU",
        "1 SOUR @S1@", "2 PAGE 7", "1 BAPM", "2 PLAC Deutz", "1 FAMS @F3@",
        "0 @I2@ INDI", "1 NAMEN Anna /Roth/", "1 DEAT", "2 PLACE Trier", "1 FAMS",
        "0 @I@3@ INDI", "1 NAME Otto", "0 @ I4 @ INDI", "1 NAME Emil", "2 GIVN Emil Otto",
        "2 SURN Lang", "0 TRLR",
    };
    // Upper-case tags to lower case: the tag is the first word after the
    // level, or on level 0 the last word.
    std::vector<std::string> general;
    for (std::string line : individual) {
        std::size_t from = line[0] == '0' ? line.rfind(' ') + 1 : 2;
        for (std::size_t i = from; i < line.size() && line[i] != ' '; ++i)
            if (line[i] >= 'A' && line[i] <= 'Z') line[i] = static_cast<char>(line[i] + 32);
        general.push_back(line);
    }
    ASSERT_EQ(general[0], "0 @I1@ indi");
    for (bool withNotes : {true, false}) {
        Collected common = scan(individual, withNotes);
        Collected other = scan(general, withNotes);
        ASSERT_EQ(common.records.size(), 3u);
        EXPECT_EQ(common.records, other.records);
    }
    EXPECT_EQ(scan(individual).records[0],
              (GEDRecord{.IndexNr = "I1", .Nachname = "Meier", .Vorname = "Karl",
                         .GebDatum = "1784-05-26", .GebOrt = "Köln", .TaufDatum = "1784-03-27",
                         .TaufOrt = "Bonn", .TodDatum = "ABT 1844", .TodOrt = "Ulm",
                         .Beruf = "Bäcker", .Geschlecht = "Unbekannt", .Family = "F1; F3",
                         .Notiz = "erste Zeile zweite",
                         .Quelle = "Kirchenbuch Seite 3; @S1@, 7"}));
    EXPECT_EQ(scan(individual).records[2],
              (GEDRecord{.IndexNr = "I4", .Nachname = "Lang", .Vorname = "Emil Otto"}));
}

namespace {

struct HeadCase {
    const char* name;
    std::vector<std::string> before; // fed first
    std::string line;
    bool needed;
    bool withNotes = true;
};

// A long value for a line, of which a reader would hand out only the head.
std::string withLongValue(const std::string& line) {
    return line + std::string(10000, 'w');
}

} // namespace

// Whether a long line is needed whole depends on where it stands; where it
// is not, its head must change the record exactly as the whole line does,
// since a reader hands on only the head.
TEST(RecordScanner, TellsWhichLongLinesItNeedsWhole) {
    const std::vector<std::string> person = {"0 @I1@ INDI"};
    auto in = [&](std::vector<std::string> more) {
        std::vector<std::string> lines = person;
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    const std::vector<HeadCase> cases = {
        {"a note of an individual", in({}), "1 NOTE x", true},
        {"its notes not exported", in({}), "1 NOTE x", false, false},
        {"a source", in({}), "1 SOUR x", true},
        {"a shared note", in({}), "1 SNOTE x", true},
        {"a name", in({}), "1 NAME x", true},
        {"a sex", in({}), "1 SEX x", true},
        {"an occupation", in({}), "1 OCCU x", true},
        {"an unknown tag", in({"1 NOTE a"}), "1 _UID x", false},
        {"an event's value", in({}), "1 BIRT x", false},
        {"level 3", in({"1 NOTE a"}), "3 NOTE x", false},
        {"a continued note", in({"1 NOTE a"}), "2 CONC x", true},
        {"a continuation of nothing kept", in({"1 RESI"}), "2 CONT x", false},
        {"a birth date", in({"1 BIRT"}), "2 DATE x", true},
        {"a date of an unknown event", in({"1 RESI"}), "2 DATE x", false},
        {"a page of a cited source", in({"1 SOUR @S1@"}), "2 PAGE x", true},
        {"a page of a source text", in({"1 SOUR Buch"}), "2 PAGE x", false},
        {"a given name of a name without /", in({"1 NAME Karl"}), "2 GIVN x", true},
        {"a citation under an event", in({"1 BIRT"}), "2 SOUR x", true},
        {"a citation deeper down", in({"1 RESI", "2 PLAC x"}), "3 SOUR x", true},
        {"a citation under an event, not exported", in({"1 BIRT"}), "2 SOUR x", false, false},
        {"the page of a citation deeper down", in({"1 BIRT", "2 SOUR @S1@"}), "3 PAGE x", true},
        {"the continuation of a citation deeper down", in({"1 BIRT", "2 SOUR a"}), "3 CONC x",
         true},
        {"the page of an inline citation deeper down", in({"1 BIRT", "2 SOUR a"}), "3 PAGE x",
         false},
        {"what a citation deeper down says of itself", in({"1 BIRT", "2 SOUR @S1@"}), "3 QUAY x",
         false},
        {"below the lines of a citation", in({"1 BIRT", "2 SOUR @S1@"}), "4 CONC x", false},
        {"a date after a citation", in({"1 BIRT", "2 SOUR @S1@", "3 PAGE 1"}), "2 DATE x", true},
        {"a family's line", {"0 @F1@ FAM"}, "1 NOTE x", false},
        {"a shared note record", in({}), "0 @N1@ NOTE x", false},
        {"an individual with a value", {}, "0 @I2@ INDI x", false},
        {"an individual whose id has no end", {}, "0 @I2 INDI x", true},
        {"no GEDCOM line", in({}), std::string(20, '\0'), true},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Collected whole, cut;
        RecordScanner a(whole, c.withNotes), b(cut, c.withNotes);
        for (const auto& l : c.before) {
            a.line(l);
            b.line(l);
        }
        const std::string line = withLongValue(c.line);
        const std::string head = line.substr(0, 100);
        EXPECT_EQ(a.needsWhole(head), c.needed);
        if (c.needed) continue;
        a.line(line);
        b.line(head);
        for (const char* l : {"2 DATE 5 MAY 1900", "2 CONC weiter", "1 SEX F", "0 @I3@ INDI"}) {
            a.line(l);
            b.line(l);
        }
        a.finish();
        b.finish();
        EXPECT_EQ(whole.records, cut.records);
    }
}

TEST(RecordScanner, AHeadThatEndsInItsTagIsNeeded) {
    Collected c;
    RecordScanner scanner(c);
    scanner.line("0 @I1@ INDI");
    // "1 NOT" may go on as "1 NOTE": the head does not tell.
    EXPECT_TRUE(scanner.needsWhole("1 NOT"));
    EXPECT_TRUE(scanner.needsWhole("0 @I2@ IND"));
    EXPECT_FALSE(scanner.needsWhole("1 _NOTE "));
}

namespace quarnel {
namespace {

// The reader cuts blocks and ends single records at lines of level 0; the
// scanner starts records at them. Both must call the same lines level 0.
TEST(LevelZero, TheReadersRuleIsTheLineParsersLevel) {
    const struct {
        const char* line;
        bool levelZero;
    } cases[] = {
        {"0 @I1@ INDI", true}, {"0", true},           {"0 ", true},         {"0\tTRLR", true},
        {"  0 @N1@ NOTE", true}, {"\t0 HEAD", true},  {"0  @S1@  SOUR", true}, {"01 NAME", false},
        {"00 HEAD", false},    {"0x", false},         {"0@I1@ INDI", false}, {"1 NAME", false},
        {"", false},           {"   ", false},        {"x 0 HEAD", false},  {"10 HEAD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isLevelZeroLine(c.line), c.levelZero);
        EXPECT_EQ(parseGedLine(c.line).isLevel('0'), c.levelZero);
    }
}

} // namespace
} // namespace quarnel
