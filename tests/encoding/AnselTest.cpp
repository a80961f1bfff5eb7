// ANSEL against the code chart of ANSI Z39.47 and GEDCOM's additions, byte by
// byte, and the diacritics, which precede their letter in ANSEL and follow it
// in Unicode.

#include "runtime/Ansel.h"

#include <gtest/gtest.h>

using namespace quarnel;

namespace {

std::string ansel(const std::string& bytes) {
    std::string out;
    appendAnsel(out, bytes);
    return out;
}

} // namespace

TEST(Ansel, SpacingCharactersOfTheChart) {
    struct Case {
        unsigned char byte;
        const char* character;
    };
    // clang-format off
    const Case chart[] = {
        {0xA1, "Ł"}, {0xA2, "Ø"}, {0xA3, "Đ"}, {0xA4, "Þ"}, {0xA5, "Æ"}, {0xA6, "Œ"},
        {0xA7, "ʹ"}, {0xA8, "·"}, {0xA9, "♭"}, {0xAA, "®"}, {0xAB, "±"}, {0xAC, "Ơ"},
        {0xAD, "Ư"}, {0xAE, "ʼ"}, {0xB0, "ʻ"}, {0xB1, "ł"}, {0xB2, "ø"}, {0xB3, "đ"},
        {0xB4, "þ"}, {0xB5, "æ"}, {0xB6, "œ"}, {0xB7, "ʺ"}, {0xB8, "ı"}, {0xB9, "£"},
        {0xBA, "ð"}, {0xBC, "ơ"}, {0xBD, "ư"}, {0xC0, "°"}, {0xC1, "ℓ"}, {0xC2, "℗"},
        {0xC3, "©"}, {0xC4, "♯"}, {0xC5, "¿"}, {0xC6, "¡"}, {0xC7, "ß"}, {0xC8, "€"},
        // GEDCOM's additions: empty box, black box, midline e and o, es zet.
        {0xBE, "□"}, {0xBF, "■"}, {0xCD, "e"}, {0xCE, "o"}, {0xCF, "ß"},
        // Unassigned.
        {0x80, "\uFFFD"}, {0xA0, "\uFFFD"}, {0xAF, "\uFFFD"}, {0xBB, "\uFFFD"}, {0xC9, "\uFFFD"},
        {0xD0, "\uFFFD"}, {0xDF, "\uFFFD"}, {0xFD, "\uFFFD"}, {0xFF, "\uFFFD"},
    };
    // clang-format on
    for (const auto& c : chart)
        EXPECT_EQ(ansel(std::string(1, static_cast<char>(c.byte))), c.character)
            << std::hex << int(c.byte);
}

TEST(Ansel, DiacriticsOfTheChartFollowTheirLetter) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"E0 hook above",              "\xE0" "a",         "ả"},
        {"E1 grave",                   "\xE1" "e",         "è"},
        {"E2 acute",                   "\xE2" "e",         "é"},
        {"E3 circumflex",              "\xE3" "o",         "ô"},
        {"E4 tilde",                   "\xE4" "n",         "ñ"},
        {"E5 macron",                  "\xE5" "a",         "ā"},
        {"E6 breve",                   "\xE6" "g",         "ğ"},
        {"E7 dot above",               "\xE7" "z",         "ż"},
        {"E8 umlaut",                  "\xE8" "a",         "ä"},
        {"E8 umlaut on capitals",      "\xE8" "A\xE8" "O\xE8" "U", "ÄÖÜ"},
        {"E9 hacek",                   "\xE9" "c",         "č"},
        {"EA ring above",              "\xEA" "a",         "å"},
        {"EB EC ligature halves",      "\xEB" "t\xEC" "s", "t\uFE20s\uFE21"},
        {"ED high comma off centre",   "\xED" "d",         "d\u0315"},
        {"EE double acute",            "\xEE" "o",         "ő"},
        {"EF candrabindu",             "\xEF" "a",         "a\u0310"},
        {"F0 cedilla",                 "\xF0" "c",         "ç"},
        {"F1 right hook",              "\xF1" "e",         "ę"},
        {"F2 dot below",               "\xF2" "t",         "ṭ"},
        {"F3 double dot below",        "\xF3" "u",         "ṳ"},
        {"F4 circle below",            "\xF4" "a",         "ḁ"},
        {"F5 double underscore",       "\xF5" "a",         "a\u0333"},
        {"F6 underscore",              "\xF6" "a",         "a\u0332"},
        {"F7 left hook",               "\xF7" "s",         "ș"},
        {"F8 right cedilla",           "\xF8" "a",         "a\u031C"},
        {"F9 upadhmaniya",             "\xF9" "h",         "ḫ"},
        {"FA FB double tilde halves",  "\xFA" "n\xFB" "g", "n\uFE22g\uFE23"},
        {"FC slash through",           "\xFC" "o",         "o\u0338"},
        {"FE high comma centred",      "\xFE" "a",         "a\u0313"},
        {"no precomposed letter",      "\xE8" "q",         "q\u0308"},
        {"on a spacing letter",        "\xE2\xB2",         "ǿ"},
        {"two diacritics",             "\xE8\xE2" "u",     "ǘ"},
        {"below, then above",          "\xF2\xE3" "a",     "ậ"},
        {"the second does not compose", "\xE8\xF5" "a",    "ä\u0333"},
        {"on a blank",                 "\xE8 ",            " \u0308"},
        {"at the end of the text",     "a\xE8",            "a\u0308"},
        {"in a word",                  "M\xE8" "uller, K\xE8" "oln", "Müller, Köln"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ansel(c.bytes), c.text) << c.name;
}
