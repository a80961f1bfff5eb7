#include "ExtractDatum.h"

#include "runtime/Text.h"

#include <array>
#include <cstdint>
#include <functional>

namespace quarnel {

namespace {

using text::Trim;

constexpr std::size_t npos = std::string_view::npos;

constexpr char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAsciiLetter(char c) {
    return upperAscii(c) >= 'A' && upperAscii(c) <= 'Z';
}

bool allDigits(std::string_view s) {
    for (char c : s)
        if (!isDigit(c)) return false;
    return true;
}

bool hasDigit(std::string_view s) {
    for (char c : s)
        if (isDigit(c)) return true;
    return false;
}

// word is upper-case ASCII.
bool startsWithNoCase(std::string_view s, std::string_view word) {
    if (s.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upperAscii(s[i]) != word[i]) return false;
    return true;
}

// word is upper-case ASCII.
bool equalsNoCase(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (upperAscii(s[i]) != word[i]) return false;
    return true;
}

// Three letters upper-cased and packed like tagKey, for comparing months.
constexpr std::uint32_t packed(char a, char b, char c) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(upperAscii(a))) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(upperAscii(b))) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(upperAscii(c))) << 16;
}

constexpr std::array<std::uint32_t, 12> monthKeys = [] {
    constexpr std::array<std::string_view, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::array<std::uint32_t, 12> keys{};
    for (std::size_t m = 0; m < 12; ++m)
        keys[m] = packed(months[m][0], months[m][1], months[m][2]);
    return keys;
}();

// 1..12 for a word that is JAN..DEC in any case, 0 for any other. A switch,
// which the compiler turns into a few comparisons: every full date asks.
int monthOf(std::string_view word) {
    if (word.size() != 3) return 0;
    switch (packed(word[0], word[1], word[2])) {
    case monthKeys[0]: return 1;
    case monthKeys[1]: return 2;
    case monthKeys[2]: return 3;
    case monthKeys[3]: return 4;
    case monthKeys[4]: return 5;
    case monthKeys[5]: return 6;
    case monthKeys[6]: return 7;
    case monthKeys[7]: return 8;
    case monthKeys[8]: return 9;
    case monthKeys[9]: return 10;
    case monthKeys[10]: return 11;
    case monthKeys[11]: return 12;
    }
    return 0;
}

// "YYYY-MM-DD"; a year or day of fewer digits is padded with zeros, so that
// the column sorts as text.
void writeIsoDate(std::string& out, std::string_view year, int month, std::string_view day) {
    char date[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
    year.copy(date + 4 - year.size(), year.size());
    date[5] = static_cast<char>('0' + month / 10);
    date[6] = static_cast<char>('0' + month % 10);
    day.copy(date + 10 - day.size(), day.size());
    out.append(date, 10);
}

// The commonest date, "26 MAY 1784" or "3 mar 1850", straight to what
// writeDates makes of it: "1784-05-26", "1850-03-03".
bool dayMonthYear(std::string_view v, std::string& result) {
    std::size_t d = v.size() == 11 ? 2 : v.size() == 10 ? 1 : 0; // digits of the day
    if (d == 0 || v[d] != ' ' || v[d + 4] != ' ') return false;
    for (std::size_t i : {std::size_t{0}, d - 1, d + 5, d + 6, d + 7, d + 8})
        if (!isDigit(v[i])) return false;
    int month = monthOf(v.substr(d + 1, 3));
    if (month == 0) return false;
    char out[10] = {v[d + 5],
                    v[d + 6],
                    v[d + 7],
                    v[d + 8],
                    '-',
                    static_cast<char>('0' + month / 10),
                    static_cast<char>('0' + month % 10),
                    '-',
                    d == 2 ? v[0] : '0',
                    v[d - 1]};
    result.assign(out, 10);
    return true;
}

// "ABOUT" (any case) as the first word is dropped with the blanks after it.
// Elsewhere it belongs to a phrase ("(Probably about 1470)") and stays.
std::string_view withoutAbout(std::string_view v) {
    if (!startsWithNoCase(v, "ABOUT")) return v;
    if (v.size() > 5 && (static_cast<unsigned char>(v[5]) >= 0x80 || isAsciiLetter(v[5])))
        return v; // "ABOUTS", "ABOUTé": another word
    return Trim(v.substr(5));
}

// A date some programs put in angle brackets ("ca. <1900> ?", "<12 JAN 1900>"):
// the text before the first "<" and from the first ">" on is dropped, but
// only when it holds no digit, so that no year is ever lost.
std::string_view insideBrackets(std::string_view v) {
    if (auto p = v.find('<'); p != npos && !hasDigit(v.substr(0, p))) v = Trim(v.substr(p + 1));
    if (auto p = v.find('>'); p != npos && !hasDigit(v.substr(p))) v = Trim(v.substr(0, p));
    return v;
}

// Length of the calendar escape "@#DNAME@" at v[at] (NAME: a letter, then
// letters, blanks and underscores, as in "@#DFRENCH R@"), 0 when none starts
// there.
std::size_t escapeLength(std::string_view v, std::size_t at) {
    if (v.size() - at < 5 || v[at] != '@' || v[at + 1] != '#' || upperAscii(v[at + 2]) != 'D' ||
        !isAsciiLetter(v[at + 3]))
        return 0;
    std::size_t k = at + 4;
    while (k < v.size() && (isAsciiLetter(v[k]) || v[k] == ' ' || v[k] == '_'))
        ++k;
    return k < v.size() && v[k] == '@' ? k + 1 - at : 0;
}

// A word ends at a blank or where a calendar escape starts ("@#DJULIAN@12").
std::size_t wordEnd(std::string_view v, std::size_t from) {
    std::size_t k = from;
    while (k < v.size() && v[k] != ' ' && (v[k] != '@' || escapeLength(v, k) == 0))
        ++k;
    return k;
}

std::size_t skipBlanks(std::string_view v, std::size_t from) {
    while (from < v.size() && v[from] == ' ')
        ++from;
    return from;
}

// Whether the word at v[from] (after blanks) marks the date before it as one
// before Christ: "BC", "B.C.", "BCE", "v. Chr.", "v.Chr.".
bool eraFollows(std::string_view v, std::size_t from) {
    std::size_t b = skipBlanks(v, from), e = wordEnd(v, b);
    std::string_view word = v.substr(b, e - b);
    for (std::string_view era : {"BC", "B.C.", "B.C", "BCE", "B.C.E.", "V.CHR.", "V.CHR"})
        if (equalsNoCase(word, era)) return true;
    if (!equalsNoCase(word, "V.")) return false;
    std::size_t b2 = skipBlanks(v, e), e2 = wordEnd(v, b2);
    return e2 - b2 >= 3 && equalsNoCase(v.substr(b2, 3), "CHR");
}

// Bytes of the one character that ends just before w[end] and may part a
// numeric date: any character but a digit or a blank (a well-formed UTF-8
// sequence counts as one); 0 for a digit, a blank or a malformed sequence.
std::size_t separatorBefore(std::string_view w, std::size_t end) {
    if (end == 0) return 0;
    auto last = static_cast<unsigned char>(w[end - 1]);
    if (last < 0x80) return isDigit(w[end - 1]) || last == ' ' ? 0 : 1;
    std::size_t n = 1; // continuation bytes back to the lead byte
    while (n < 4 && n < end && (static_cast<unsigned char>(w[end - n]) & 0xC0) == 0x80)
        ++n;
    auto lead = static_cast<unsigned char>(w[end - n]);
    std::size_t expected = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
    return expected == n ? n : 0;
}

// A word "DD.MM.YYYY", "D.MM.YYYY" or "MM.YYYY", parted by any one non-digit
// character ("12·01·1900" too), as "YYYY-MM-DD" or "YYYY-MM" in date; its
// length, or 0 when w is no such word. A month beyond 12 shows that the
// figures are in another order ("12/25/1900"): the word stays.
std::size_t numericDate(std::string_view w, char (&date)[10]) {
    const std::size_t n = w.size();
    if (n < 7 || !isDigit(w[n - 4]) || !isDigit(w[n - 3]) || !isDigit(w[n - 2]) ||
        !isDigit(w[n - 1]))
        return 0;
    std::size_t s2 = separatorBefore(w, n - 4);
    if (s2 == 0 || n - 4 < s2 + 2) return 0;
    std::size_t m = n - 4 - s2 - 2; // where the month begins
    if (!isDigit(w[m]) || !isDigit(w[m + 1]) || (w[m] - '0') * 10 + (w[m + 1] - '0') > 12) return 0;
    date[0] = w[n - 4], date[1] = w[n - 3], date[2] = w[n - 2], date[3] = w[n - 1];
    date[4] = '-', date[5] = w[m], date[6] = w[m + 1];
    if (m == 0) return 7;
    std::size_t s1 = separatorBefore(w, m);
    if (s1 == 0 || m - s1 == 0 || m - s1 > 2) return 0;
    std::size_t d = m - s1; // digits of the day
    if (!isDigit(w[0]) || !isDigit(w[d - 1])) return 0;
    date[7] = '-', date[8] = d == 2 ? w[0] : '0', date[9] = w[d - 1];
    return 10;
}

// The full date that begins with the word v[b, e), written to out in ISO
// order; the end of its last word, or 0 when no full date begins there. A
// date before Christ stays as written: its year would sort among ours.
std::size_t fullDate(std::string_view v, std::size_t b, std::size_t e, std::string& out) {
    std::string_view first = v.substr(b, e - b);
    if (first.size() <= 2 && allDigits(first)) { // "D MON YYYY"
        std::size_t mb = skipBlanks(v, e), me = wordEnd(v, mb);
        int month = monthOf(v.substr(mb, me - mb));
        if (month == 0) return 0;
        std::size_t yb = skipBlanks(v, me), ye = wordEnd(v, yb);
        std::string_view year = v.substr(yb, ye - yb);
        if (year.empty() || year.size() > 4 || !allDigits(year) || eraFollows(v, ye)) return 0;
        writeIsoDate(out, year, month, first);
        return ye;
    }
    if (!isDigit(first[0]) || first.size() < 7 || eraFollows(v, e)) return 0;
    char date[10];
    std::size_t n = numericDate(first, date);
    out.append(date, n);
    return n ? e : 0;
}

// The qualifiers of GEDCOM dates, after which a date begins.
bool isQualifier(std::string_view word) {
    for (std::string_view q :
         {"ABT", "CAL", "EST", "BEF", "AFT", "FROM", "TO", "BET", "AND", "INT"})
        if (equalsNoCase(word, q)) return true;
    return false;
}

// Whether a year ends at v[e]: at the end, or before a qualifier ("TO",
// "AND") or the phrase of an interpreted date ("INT 981 (…)").
bool yearEndsAt(std::string_view v, std::size_t e) {
    std::size_t b = skipBlanks(v, e);
    if (b == v.size()) return true;
    if (b == e) return false; // a calendar escape glued to it
    return v[b] == '(' || isQualifier(v.substr(b, wordEnd(v, b) - b));
}

// Where a date begins without a day, the word v[b, e) written year first:
// a month with its year ("JAN 1946" -> "1946-01"), or a year of one to
// three figures padded to four ("979" -> "0979"), so that either sorts among
// the full dates. The end of its last word, or 0 where neither stands there.
// A dual year ("JAN 1699/00") and a year before Christ stay as written.
std::size_t dateWithoutDay(std::string_view v, std::size_t b, std::size_t e, std::string& out) {
    std::string_view first = v.substr(b, e - b);
    if (int month = monthOf(first)) {
        std::size_t yb = skipBlanks(v, e), ye = wordEnd(v, yb);
        std::string_view year = v.substr(yb, ye - yb);
        if (yb == e || year.empty() || year.size() > 4 || !allDigits(year) || eraFollows(v, ye))
            return 0;
        char date[7] = {'0', '0', '0', '0', '-', static_cast<char>('0' + month / 10),
                        static_cast<char>('0' + month % 10)};
        year.copy(date + 4 - year.size(), year.size());
        out.append(date, 7);
        return ye;
    }
    if (first.size() > 3 || !allDigits(first) || !yearEndsAt(v, e) || eraFollows(v, e)) return 0;
    out.append(4 - first.size(), '0').append(first);
    return e;
}

// Calendars: the escape's name, the keyword written for it, and whether its
// dates are reordered (only those with the months JAN..DEC).
struct Calendar {
    std::string_view name;
    std::string_view keyword;
    bool reordered;
};
constexpr std::array<Calendar, 6> calendars = {{
    {"GREGORIAN", "", true}, // the default: said by no keyword
    {"JULIAN", "JULIAN", true},
    {"HEBREW", "HEBREW", false},
    {"FRENCH R", "FRENCH_R", false},
    {"ROMAN", "ROMAN", false},
    {"UNKNOWN", "UNKNOWN", false},
}};

const Calendar* knownCalendar(std::string_view name) {
    for (const Calendar& c : calendars) {
        if (c.name.size() != name.size()) continue;
        std::size_t i = 0;
        while (i < name.size() &&
               (upperAscii(name[i]) == c.name[i] || (name[i] == '_' && c.name[i] == ' ')))
            ++i;
        if (i == name.size()) return &c;
    }
    return nullptr;
}

// Writes the calendar escape v[at, at + n) as the keyword GEDCOM 7 writes
// ("@#DJULIAN@" -> "JULIAN", an unknown "@#DMY CAL@" -> "MY_CAL"), a word
// of its own; "@#DGREGORIAN@" is dropped with the blanks after it. Returns
// where the text goes on.
std::size_t writeCalendar(std::string_view v, std::size_t at, std::size_t n, std::string& out,
                          bool& reordered) {
    std::string_view name = v.substr(at + 3, n - 4);
    std::size_t next = at + n;
    const Calendar* known = knownCalendar(name);
    reordered = known && known->reordered;
    bool separate = !out.empty() && out.back() != ' ';
    if (known && known->keyword.empty()) {
        next = skipBlanks(v, next);
        if (separate && next < v.size()) out += ' ';
        return next;
    }
    if (separate) out += ' ';
    if (known) {
        out.append(known->keyword);
    } else {
        for (char c : name)
            out += c == ' ' ? '_' : upperAscii(c);
    }
    if (next < v.size() && v[next] != ' ') out += ' ';
    return next;
}

// The calendar keywords of GEDCOM 7 in the text itself; a range's second
// date ("AND", "TO") has its own calendar, Gregorian unless it says so.
// True for a calendar keyword.
bool noteCalendarWord(std::string_view word, bool& reordered) {
    if (word == "HEBREW" || word == "FRENCH_R") {
        reordered = false;
        return true;
    }
    if (word == "JULIAN" || word == "GREGORIAN") {
        reordered = true;
        return true;
    }
    if (equalsNoCase(word, "AND") || equalsNoCase(word, "TO")) reordered = true;
    return false;
}

// A word as written, except that "@#" never passes: the "#" of a stray
// escape is dropped.
void appendWord(std::string& out, std::string_view word) {
    if (word.find('#') == npos) {
        out.append(word);
        return;
    }
    for (char c : word)
        if (c != '#' || out.empty() || out.back() != '@') out += c;
}

// Every full date of v in ISO order where it stands; the words around it
// stay as written, calendar escapes become keywords.
void writeDates(std::string_view v, std::string& out) {
    out.clear();
    // A date grows by at most three bytes ("1 JAN 5" -> "0005-01-01", "TO 5"
    // -> "TO 0005") and takes at least four and a blank: one reservation
    // covers the longest result.
    out.reserve(v.size() + 3 * ((v.size() + 4) / 5));
    bool reordered = true;
    // A date may begin here without a day: at the start, after a qualifier
    // or a calendar.
    bool dateStarts = true;
    std::size_t i = 0;
    while (i < v.size()) {
        if (v[i] == ' ') {
            std::size_t e = skipBlanks(v, i);
            out.append(e - i, ' ');
            i = e;
        } else if (std::size_t n = escapeLength(v, i)) {
            i = writeCalendar(v, i, n, out, reordered);
        } else {
            std::size_t e = wordEnd(v, i);
            std::size_t end = reordered ? fullDate(v, i, e, out) : 0;
            if (!end && reordered && dateStarts) end = dateWithoutDay(v, i, e, out);
            if (end) {
                i = end;
                dateStarts = false;
                continue;
            }
            std::string_view word = v.substr(i, e - i);
            bool calendar = noteCalendarWord(word, reordered);
            dateStarts = isQualifier(word) || (calendar && dateStarts);
            appendWord(out, word);
            i = e;
        }
    }
    // A dropped escape at the end leaves the blanks before it.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
}

// A word of one or two figures may be a day, one of three a year to pad, one
// of seven or more that begins with a figure a numeric date, one of three
// letters a month.
// Whether a word of three letters may be a month: the qualifiers ABT, AFT,
// AND, BEF, BET, CAL, EST and INT are told from the months by their first
// two letters.
bool mayBeMonth(char first, char second) {
    first = upperAscii(first);
    second = upperAscii(second);
    return !(first == 'B' || first == 'C' || first == 'E' || first == 'I' ||
             (first == 'A' && second != 'P' && second != 'U'));
}

[[gnu::always_inline]] inline bool mayBeginDate(std::string_view v, std::size_t begin,
                                                std::size_t end) {
    std::size_t n = end - begin;
    if (n == 0) return false;
    if (isDigit(v[begin])) return n <= 3 || n >= 7;
    return n == 3 && mayBeMonth(v[begin], v[begin + 1]) && monthOf(v.substr(begin, 3)) != 0;
}

// True when no rule applies to v, found in one pass: no leading "ABOUT", no
// escape, no angle bracket, no month and no word that may begin a full date
// or be a short year. "ABT 1844", "BEF 1950" and a bare year of four figures
// go straight through.
bool untouched(std::string_view v) {
    if (startsWithNoCase(v, "ABOUT")) return false;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '@' || c == '<' || c == '>') return false;
        if (c != ' ') continue;
        if (mayBeginDate(v, begin, i)) return false;
        begin = i + 1;
    }
    return !mayBeginDate(v, begin, v.size());
}

// Every date but the commonest shape. Kept out of the scanner's line loop,
// where it would take registers that loop needs for every line.
[[gnu::noinline]] void normaliseOther(std::string_view v, std::string& result) {
    // "27.03.1784": a word without blanks, so no other rule applies.
    char date[10];
    if (std::size_t n = numericDate(v, date)) {
        result.assign(date, n);
        return;
    }
    if (untouched(v)) {
        result.assign(v);
        return;
    }
    if (std::less_equal<>{}(result.data(), v.data()) &&
        std::less<>{}(v.data(), result.data() + result.size())) {
        // The value lies in result itself, which is about to be rewritten.
        std::string own(v);
        writeDates(insideBrackets(withoutAbout(own)), result);
        return;
    }
    writeDates(insideBrackets(withoutAbout(v)), result);
}

} // namespace

void normaliseDate(std::string_view value, std::string& result) {
    std::string_view v = text::TrimBlanksAndTabs(value);
    if (!dayMonthYear(v, result)) normaliseOther(v, result);
}

void Extract_Datum(std::string_view GEDString, std::string& TempString) {
    std::string_view date = text::Len(GEDString) > 7 ? text::Mid(GEDString, 8) : std::string_view{};
    normaliseDate(date, TempString);
}

} // namespace quarnel
