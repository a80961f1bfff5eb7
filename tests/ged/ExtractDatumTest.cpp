#include "ged/ExtractDatum.h"

#include <gtest/gtest.h>

using namespace quarnel;

TEST(Extract_Datum, NormalisesDateLines) {
    struct Case {
        const char* line;
        const char* result;
    };
    for (auto [line, result] : {
             Case{"2 DATE 12 JAN 1900", "1900-01-12"},
             Case{"2 DATE 1 JAN 1900", "1900-01-01"},
             Case{"2 DATE 1900", "1900"},
             Case{"2 DATE ABOUT 1900", "1900"},
             Case{"2 DATE abt 1900", "abt 1900"},
             Case{"2 DATE ABT 1844", "ABT 1844"},
             Case{"2 DATE ABOUT1900", "1900"},
             Case{"2 DATE EST 12.01.1900", "EST 12.01.1900"},
             Case{"2 DATE 12.01.1900 >", "1900-01-12"},
             Case{"2 DATE JAN 1900", "JAN 1900"},
             Case{"2 DATE 12 jan 1900", "1900-01-12"},
             Case{"2 DATE <12 JAN 1900>", "1900-01-12"},
             Case{"2 DATE ca. <1900> ?", "1900"},
             Case{"2 DATE 05.1900", "1900-05"},
             Case{"2 DATE 12.01.1900", "1900-01-12"},
             Case{"2 DATE 3.03.1850", "1850-03-03"},
             Case{"2 DATE 3 MAR 1850", "1850-03-03"},
             Case{"2 DATE 31 DEC 1999", "1999-12-31"},
             Case{"2 DATE 8 May 1875", "1875-05-08"},
             Case{"2 DATE    12 JAN 1900   ", "1900-01-12"},
             Case{"2 DATE ", ""},
             Case{"2 DATE", ""},
             // Nothing is cut: the year and the range stay whole.
             Case{"2 DATE BEF 12 JAN 1900", "BEF 12.01.1900"},
             Case{"2 DATE BET 1850 AND 1860", "BET 1850 AND 1860"},
             Case{"2 DATE 3 MAR 1850 (Taufe)", "3.03.1850 (Taufe)"},
             // Only texts of the reordering's shape are reordered.
             Case{"2 DATE UNKNOWN", "UNKNOWN"},
             Case{"2 DATE 1850-1860", "1850-1860"},
             Case{"2 DATE 1850-03-03", "1850-03-03"},
             Case{"2 DATE UNBEKANNT!", "UNBEKANNT!"},
             Case{"2 DATE 12·01·1900", "1900-01-12"},
             // Only the first month found is replaced.
             Case{"2 DATE FROM 1 JAN 1900 TO 5 FEB 1901", "FROM 1.01.1900 TO 5 FEB 1901"},
         })
        EXPECT_EQ([&] {
            std::string out = "alt";
            Extract_Datum(line, out);
            return out;
        }(), result) << line;
}
