#pragma once

#include <string>
#include <string_view>

namespace quarnel {

// Turns the value of a GEDCOM date line into a short, sortable date text:
// "12 JAN 1900" -> "1900-01-12", "05.1900" -> "1900-05", "1900" stays "1900".
//
// GEDString is the whole line ("2 DATE 12 JAN 1900"); the text after its
// first seven characters is the date. TempString receives the result; its
// incoming value is ignored. A line of seven characters or fewer gives an
// empty result. The steps, in order:
//   1. the date, trimmed;
//   2. everything up to and including "ABOUT" (any case) is dropped;
//   3. everything up to and including the first "<" is dropped;
//   4. the first ">" and everything after it are dropped;
//   5. the first month of JAN..DEC (in that order) found with a blank on both
//      sides, in any case, becomes ".01.".."12.", the day before it trimmed;
//   6. "D?MM?YYYY" gets a leading zero, "DD?MM?YYYY" becomes "YYYY-MM-DD" and
//      "MM?YYYY" becomes "YYYY-MM", where ? is any one non-digit; any other
//      text stays as it is. Nothing is cut.
void Extract_Datum(std::string_view GEDString, std::string& TempString);

// The same for a date value alone (the text after "2 DATE ").
void normaliseDate(std::string_view value, std::string& result);

} // namespace quarnel
