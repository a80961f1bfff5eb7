#include "ged/ExtractDatum.h"

#include <gtest/gtest.h>
#include <initializer_list>

using namespace quarnel;

namespace {

struct Case {
    const char* line;
    const char* result;
};

std::string datum(std::string_view line) {
    std::string out = "alt";
    Extract_Datum(line, out);
    return out;
}

void expectResults(std::initializer_list<Case> cases) {
    for (auto [line, result] : cases)
        EXPECT_EQ(datum(line), result) << line;
}

} // namespace

// The date forms of real genealogy files, each with what it must become.
TEST(Extract_Datum, GedcomDateForms) {
    expectResults({
        {"2 DATE 12 JAN 1900", "1900-01-12"},
        {"2 DATE 1 JAN 1900", "1900-01-01"},
        {"2 DATE 12 jan 1900", "1900-01-12"},
        {"2 DATE 1900", "1900"},
        {"2 DATE ABOUT 1900", "1900"},
        {"2 DATE abt 1900", "abt 1900"},
        {"2 DATE JAN 1900", "1900-01"},
        {"2 DATE <12 JAN 1900>", "1900-01-12"},
        {"2 DATE ca. <1900> ?", "1900"},
        {"2 DATE 05.1900", "1900-05"},
        {"2 DATE 12.01.1900", "1900-01-12"},
        {"2 DATE 3.03.1850", "1850-03-03"},
        {"2 DATE BEF 12 JAN 1900", "BEF 1900-01-12"},
        {"2 DATE 3 MAR 1850 (Taufe)", "1850-03-03 (Taufe)"},
        {"2 DATE BET 31 DEC 1997 AND 1 JAN 1998", "BET 1997-12-31 AND 1998-01-01"},
        {"2 DATE FROM 1 JAN 1900 TO 5 MAR 1901", "FROM 1900-01-01 TO 1901-03-05"},
        {"2 DATE Abt 3 Nov 1456", "Abt 1456-11-03"},
        {"2 DATE 25 JUN 874", "0874-06-25"},
        {"2 DATE FROM SEP 1991", "FROM 1991-09"},
        {"2 DATE BET AUG 1199 AND OCT 1199", "BET 1199-08 AND 1199-10"},
        {"2 DATE (Probably about 1470)", "(Probably about 1470)"},
        {"2 DATE INT 1700 (about seventeen hundred)", "INT 1700 (about seventeen hundred)"},
        {"2 DATE @#DJULIAN@ 12 JUL 1401", "JULIAN 1401-07-12"},
        {"2 DATE JULIAN 12 JUL 1401", "JULIAN 1401-07-12"},
        {"2 DATE @#DGREGORIAN@ 5 MAY 1900", "1900-05-05"},
        {"2 DATE @#DHEBREW@ 15 TSH 5760", "HEBREW 15 TSH 5760"},
        {"2 DATE 11 FEB 1700/01", "11 FEB 1700/01"},
        {"2 DATE 15 MAR 44 BC", "15 MAR 44 BC"},
        {"2 DATE Friday, 6th May 1910", "Friday, 6th May 1910"},
        {"2 DATE       1931", "1931"},
    });
}

TEST(Extract_Datum, NormalisesDateLines) {
    expectResults({
        {"2 DATE ABT 1844", "ABT 1844"},
        {"2 DATE ABOUT1900", "1900"},
        {"2 DATE about 3 mar 1850", "1850-03-03"},
        {"2 DATE 12.01.1900 >", "1900-01-12"},
        {"2 DATE 3 MAR 1850", "1850-03-03"},
        {"2 DATE 31 DEC 1999", "1999-12-31"},
        {"2 DATE 8 May 1875", "1875-05-08"},
        {"2 DATE    12 JAN 1900   ", "1900-01-12"},
        {"2 DATE \t12 JAN 1900\t", "1900-01-12"},
        {"2 DATE ", ""},
        {"2 DATE", ""},
        {"2 DATE ABOUT", ""},
        // Nothing is cut: the year and the range stay whole.
        {"2 DATE BET 1850 AND 1860", "BET 1850 AND 1860"},
        {"2 DATE UNKNOWN", "UNKNOWN"},
        {"2 DATE 1850-1860", "1850-1860"},
        {"2 DATE 1850-03-03", "1850-03-03"},
        {"2 DATE UNBEKANNT!", "UNBEKANNT!"},
        // Any one character parts the figures of a date.
        {"2 DATE 12·01·1900", "1900-01-12"},
        {"2 DATE 3-03-1850", "1850-03-03"},
        {"2 DATE 12/1900", "1900-12"},
        {"2 DATE 00.00.1900", "1900-00-00"},
    });
}

TEST(Extract_Datum, MonthsOnlyAsWordsBetweenDayAndYear) {
    expectResults({
        {"2 DATE ABT JAN 1213", "ABT 1213-01"},
        {"2 DATE 12 JANUARY 1900", "12 JANUARY 1900"},
        {"2 DATE 12 JAN", "12 JAN"},
        {"2 DATE 12 JAN 12345", "12 JAN 12345"},
        {"2 DATE 12 JAN 1900x", "12 JAN 1900x"},
        {"2 DATE x12 JAN 1900", "x12 JAN 1900"},
        {"2 DATE 123 JAN 1900", "123 JAN 1900"},
        {"2 DATE 12 XJAN 1900", "12 XJAN 1900"},
        {"2 DATE JANET 12 1900", "JANET 12 1900"},
        {"2 DATE 12  Jan   1900", "1900-01-12"},
        {"2 DATE 1 2 JAN 1900", "1 1900-01-02"},
    });
}

TEST(Extract_Datum, AboutOnlyAsTheFirstWord) {
    expectResults({
        {"2 DATE about 1900", "1900"},
        {"2 DATE About <1900>", "1900"},
        {"2 DATE ABOUTS 1900", "ABOUTS 1900"},
        {"2 DATE Roughly about 1900", "Roughly about 1900"},
        {"2 DATE EST 1900 ABOUT", "EST 1900 ABOUT"},
    });
}

TEST(Extract_Datum, EveryDateInTheValueInPlace) {
    expectResults({
        {"2 DATE EST 12.01.1900", "EST 1900-01-12"},
        {"2 DATE AFT 05.1900", "AFT 1900-05"},
        {"2 DATE FROM 05.1900 TO 3.06.1901", "FROM 1900-05 TO 1901-06-03"},
        {"2 DATE CAL 3.03.1850", "CAL 1850-03-03"},
        {"2 DATE EST 5 JUL 33", "EST 0033-07-05"},
        {"2 DATE 1 JAN 5", "0005-01-01"},
        {"2 DATE FROM 1 JAN 1900 TO 5 FEB 1901", "FROM 1900-01-01 TO 1901-02-05"},
        {"2 DATE BET 1 JAN 1900 AND 1901", "BET 1900-01-01 AND 1901"},
        {"2 DATE INT 12 JAN 1900 (Taufe, 14.01.1900)", "INT 1900-01-12 (Taufe, 14.01.1900)"},
        {"2 DATE Friday, 6 May 1910", "Friday, 1910-05-06"},
        {"2 DATE 1.1.1900", "1.1.1900"},
        // A month beyond 12: the figures are in another order.
        {"2 DATE 12/25/1900", "12/25/1900"},
        {"2 DATE 13.1900", "13.1900"},
    });
}

TEST(Extract_Datum, CalendarEscapesBecomeKeywords) {
    expectResults({
        {"2 DATE CAL @#DJULIAN@ 12 MAY 1675", "CAL JULIAN 1675-05-12"},
        {"2 DATE @#DJULIAN@ 19 AUG 14", "JULIAN 0014-08-19"},
        {"2 DATE @#Djulian@ 1 jan 1400", "JULIAN 1400-01-01"},
        {"2 DATE @#DJULIAN@12 JUL 1401", "JULIAN 1401-07-12"},
        {"2 DATE ABT @#DJULIAN@ MAR 1066", "ABT JULIAN 1066-03"},
        {"2 DATE BEF @#DGREGORIAN@ 5 MAY 1900", "BEF 1900-05-05"},
        {"2 DATE 5 MAY 1900 @#DGREGORIAN@", "1900-05-05"},
        {"2 DATE 1900@#DGREGORIAN@x", "1900 x"},
        {"2 DATE AFT @#DFRENCH R@ 1 VEND 12", "AFT FRENCH_R 1 VEND 12"},
        {"2 DATE @#DROMAN@ 1 JAN 500", "ROMAN 1 JAN 500"},
        {"2 DATE @#DUNKNOWN@ 1900", "UNKNOWN 1900"},
        {"2 DATE @#DMY CAL@ 1 JAN 1900", "MY_CAL 1 JAN 1900"},
        {"2 DATE HEBREW 15 TSH 5760", "HEBREW 15 TSH 5760"},
        {"2 DATE FRENCH_R 1 JAN 12", "FRENCH_R 1 JAN 12"},
        // The second date of a range has its own calendar.
        {"2 DATE BET @#DHEBREW@ 1 NSN 5700 AND 1 JAN 1940", "BET HEBREW 1 NSN 5700 AND 1940-01-01"},
        {"2 DATE FROM @#DHEBREW@ 1.01.5700 TO @#DHEBREW@ 2.01.5701",
         "FROM HEBREW 1.01.5700 TO HEBREW 2.01.5701"},
        {"2 DATE FROM 1700 TO @#DJULIAN@ 1 JAN 1750", "FROM 1700 TO JULIAN 1750-01-01"},
        // What is not an escape loses only the "#" that would make one.
        {"2 DATE 12 @# JAN 1900", "12 @ JAN 1900"},
        {"2 DATE @##1900", "@1900"},
        {"2 DATE @#D1900@", "@D1900@"},
        {"2 DATE @#DJULIAN 1 JAN 1400", "@DJULIAN 1400-01-01"},
    });
}

TEST(Extract_Datum, LeftAsWritten) {
    expectResults({
        {"2 DATE @#DJULIAN@ 11 FEB 1731/32", "JULIAN 11 FEB 1731/32"},
        {"2 DATE ABT 8 JAN 1699/00", "ABT 8 JAN 1699/00"},
        {"2 DATE @#DJULIAN@ 23 SEP 63 B.C.", "JULIAN 23 SEP 63 B.C."},
        {"2 DATE 12 JUL 100 bce", "12 JUL 100 bce"},
        {"2 DATE 1 JAN 44 v. Chr.", "1 JAN 44 v. Chr."},
        {"2 DATE 01.01.0044 v.Chr.", "01.01.0044 v.Chr."},
        {"2 DATE JAN 1699/00", "JAN 1699/00"},
        {"2 DATE 12345", "12345"},
        {"2 DATE BET 1700 AND 1750", "BET 1700 AND 1750"},
        {"2 DATE 3 MAR 1850, Taufe", "3 MAR 1850, Taufe"},
        {"2 DATE unbekannt (vor 1900)", "unbekannt (vor 1900)"},
    });
}

// A month with its year and a short year, where a date begins, sort among
// the full dates; every other text with such words stays as written.
TEST(Extract_Datum, DatesWithoutADaySortToo) {
    expectResults({
        {"2 DATE FROM SEP 1991 TO OCT 1992", "FROM 1991-09 TO 1992-10"},
        {"2 DATE JAN 1946", "1946-01"},
        {"2 DATE BEF MAR 1850", "BEF 1850-03"},
        {"2 DATE aft mar 1850", "aft 1850-03"},
        {"2 DATE JAN 5", "0005-01"},
        {"2 DATE @#DJULIAN@ MAR 981", "JULIAN 0981-03"},
        {"2 DATE 981", "0981"},
        {"2 DATE 7", "0007"},
        {"2 DATE ABT 979", "ABT 0979"},
        {"2 DATE abt 979", "abt 0979"},
        {"2 DATE BET 900 AND 1000", "BET 0900 AND 1000"},
        {"2 DATE FROM 50 TO 3 MAR 120", "FROM 0050 TO 0120-03-03"},
        {"2 DATE INT 981 (about nine hundred)", "INT 0981 (about nine hundred)"},
        {"2 DATE EST 979 CAL 980", "EST 0979 CAL 0980"},
        {"2 DATE \t981\t", "0981"},
        // Left as written: before Christ, dual years, other calendars, years
        // that do not stand alone, words that only look like months.
        {"2 DATE 44 BC", "44 BC"},
        {"2 DATE ABT 44 B.C.", "ABT 44 B.C."},
        {"2 DATE MAR 44 BC", "MAR 44 BC"},
        {"2 DATE 1699/00", "1699/00"},
        {"2 DATE JAN 1699/00", "JAN 1699/00"},
        {"2 DATE @#DHEBREW@ TSH 5760", "HEBREW TSH 5760"},
        {"2 DATE @#DHEBREW@ 576", "HEBREW 576"},
        {"2 DATE @#DFRENCH R@ VEND 12", "FRENCH_R VEND 12"},
        {"2 DATE 979?", "979?"},
        {"2 DATE 12 Stück", "12 Stück"},
        {"2 DATE etwa 979", "etwa 979"},
        {"2 DATE Taufe JAN 1900", "Taufe JAN 1900"},
        {"2 DATE ABT 12 JAN", "ABT 12 JAN"},
        {"2 DATE JAN 12345", "JAN 12345"},
        {"2 DATE 1234", "1234"},
    });
}

// The angle brackets drop text only where that text holds no figure.
TEST(Extract_Datum, BracketsNeverDropAYear) {
    expectResults({
        {"2 DATE 1850 <1860>", "1850 <1860"},
        {"2 DATE <1860> 1850", "1860> 1850"},
        {"2 DATE etwa <1 JAN 1860> oder später", "1860-01-01"},
    });
}

// TempString may be the very string the line is read from.
TEST(Extract_Datum, ValueInsideTheResultString) {
    for (auto [value, result] : {
             Case{"26 MAY 1784", "1784-05-26"},
             Case{"12.01.1900", "1900-01-12"},
             Case{"ABT 1844", "ABT 1844"},
             Case{"BEF 12 JAN 1900 (Taufe)", "BEF 1900-01-12 (Taufe)"},
             Case{"ABOUT <@#DJULIAN@ 1 JAN 5>", "JULIAN 0005-01-01"},
         }) {
        std::string line = std::string("2 DATE ") + value;
        Extract_Datum(line, line);
        EXPECT_EQ(line, result) << value;
        std::string same = value;
        normaliseDate(same, same);
        EXPECT_EQ(same, result) << value;
    }
}

// The result is written into the string the caller passes; once it is large
// enough, no date needs memory of its own.
TEST(Extract_Datum, WritesIntoTheCapacityGiven) {
    std::string out;
    out.reserve(80);
    const char* before = out.data();
    for (const char* value :
         {"26 MAY 1784", "BET 31 DEC 1997 AND 1 JAN 1998", "@#DJULIAN@ 1 JAN 5", "12.01.1900",
          "ABT 1844", "FROM @#DFRENCH R@ 1 VEND 12 TO 1 JAN 1800", "BET 9 AND 1 JAN 5"}) {
        normaliseDate(value, out);
        EXPECT_EQ(out.data(), before) << value;
    }
}
