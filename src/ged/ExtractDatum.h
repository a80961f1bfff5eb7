#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// Turns the value of a GEDCOM date line into a short, sortable date text:
// every full date in it is written year first, where it stands, and nothing
// else changes, so that a column of dates sorts and no word is garbled.
//
// GEDString is the whole line ("2 DATE 12 JAN 1900"); the text after its
// first seven characters is the date. TempString receives the result; its
// incoming value is ignored. A line of seven characters or fewer gives an
// empty result. The steps, in order:
//   1. the date, trimmed of blanks and tabs;
//   2. "ABOUT" (any case) as the first word is dropped ("ABOUT 1900" ->
//      "1900"); anywhere else it stays;
//   3. the text up to and including the first "<", and the first ">" with
//      everything after it, are dropped, each only when it holds no digit
//      ("ca. <1900> ?" -> "1900");
//   4. each full date becomes "YYYY-MM-DD", each month and year in figures
//      "YYYY-MM", the words around them kept as written:
//        "D MON Y"     day of one or two digits, JAN..DEC in any case as a
//                      word of its own, year of one to four digits (padded
//                      to four): "BEF 3 Mar 874" -> "BEF 0874-03-03";
//        "DD?MM?YYYY", "D?MM?YYYY", "MM?YYYY"  as one word, ? any one
//                      non-digit character, month 00..12:
//                      "12.01.1900 (Taufe)" -> "1900-01-12 (Taufe)";
//        "MON Y"       where a date begins (at the start, after a qualifier
//                      ABT, CAL, EST, BEF, AFT, FROM, TO, BET, AND, INT or a
//                      calendar): a month with its year of one to four
//                      digits, "YYYY-MM": "FROM SEP 1991 TO OCT 1992" ->
//                      "FROM 1991-09 TO 1992-10";
//        "Y"           where a date begins, a year of one to three digits
//                      at the end, before a qualifier or before "(", padded
//                      to four: "ABT 979" -> "ABT 0979", "BET 900 AND 1000"
//                      -> "BET 0900 AND 1000";
//      a date before Christ ("44 BC", "B.C.", "BCE", "v. Chr.") stays as
//      written, and so do a dual year ("1700/01") and every other text;
//   5. a calendar escape becomes the keyword GEDCOM 7 writes, a word of its
//      own: "@#DGREGORIAN@" is dropped, "@#DJULIAN@" -> "JULIAN" (its dates
//      reordered like Gregorian ones), "@#DHEBREW@" -> "HEBREW",
//      "@#DFRENCH R@" -> "FRENCH_R", "@#DROMAN@", "@#DUNKNOWN@" and unknown
//      ones -> their name in capitals, blanks as "_"; the dates after one of
//      these stay as written up to the next "AND" or "TO". A stray "@#"
//      loses its "#".
// Nothing is cut.
void Extract_Datum(std::string_view GEDString, std::string& TempString);

// The same for a date value alone (the text after "2 DATE "). Allocates only
// when result's capacity is too small for the value.
void normaliseDate(std::string_view value, std::string& result);

} // namespace quarnel
