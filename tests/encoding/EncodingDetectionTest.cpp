#include "runtime/EncodingDetection.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quarnel;
using enum InputEncoding;

namespace {

std::string utf16le(const std::string& ascii) {
    std::string out;
    for (char c : ascii)
        out += {c, '\0'};
    return out;
}

std::string utf16be(const std::string& ascii) {
    std::string out;
    for (char c : ascii)
        out += {'\0', c};
    return out;
}

const std::string head = "0 HEAD\r\n1 SOUR X\r\n";

} // namespace

TEST(EncodingDetection, DecidesByMarkThenFirstBytesThenHeader) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<InputEncoding> chosen;
        InputEncoding encoding;
        EncodingSource source;
        std::size_t markLength;
    };
    using S = EncodingSource;
    const std::string utf8Text = "0 @I1@ INDI\n2 PLAC Köln\n";
    // clang-format off
    const Case cases[] = {
        {"utf-8 mark over the header", "\xEF\xBB\xBF" + head + "1 CHAR ANSEL\n", {}, Utf8, S::ByteOrderMark, 3},
        {"utf-16 le mark", "\xFF\xFE" + utf16le(head), {}, Utf16Le, S::ByteOrderMark, 2},
        {"utf-16 be mark", "\xFE\xFF" + utf16be(head), {}, Utf16Be, S::ByteOrderMark, 2},
        {"utf-16 le without mark", utf16le(head), {}, Utf16Le, S::LeadingBytes, 0},
        {"utf-16 be without mark", utf16be(head), {}, Utf16Be, S::LeadingBytes, 0},
        {"utf-16 le starting with a line end", utf16le("\r\n" + head), {}, Utf16Le, S::LeadingBytes, 0},
        {"ansel", head + "1 CHAR ANSEL\n", {}, Ansel, S::Header, 0},
        {"lower case and blanks", head + "  1   char   ansel  \n", {}, Ansel, S::Header, 0},
        {"utf-8", head + "1 CHAR UTF-8\n" + utf8Text, {}, Utf8, S::Header, 0},
        {"ascii", head + "1 CHAR ASCII\n", {}, Ascii, S::Header, 0},
        {"ansi", head + "1 CHAR ANSI\n", {}, Windows1252, S::Header, 0},
        {"ibm windows", head + "1 CHAR IBM WINDOWS\n", {}, Windows1252, S::Header, 0},
        {"windows-1252", head + "1 CHAR WINDOWS-1252\n", {}, Windows1252, S::Header, 0},
        {"ibmpc", head + "1 CHAR IBMPC\n", {}, Cp850, S::Header, 0},
        {"ibm dos", head + "1 CHAR IBM DOS\n", {}, Cp850, S::Header, 0},
        {"macintosh", head + "1 CHAR MACINTOSH\n", {}, MacRoman, S::Header, 0},
        {"latin1", head + "1 CHAR LATIN1\n", {}, Latin1, S::Header, 0},
        {"iso-8859-1", head + "1 CHAR ISO-8859-1\n", {}, Latin1, S::Header, 0},
        {"ansi with Windows-1252 bytes", head + "1 CHAR ANSI\n2 PLAC K\xF6ln\n", {}, Windows1252, S::Header, 0},
        {"ansel on utf-8 bytes", head + "1 CHAR ANSEL\n" + utf8Text, {}, Utf8, S::BytesOverHeader, 0},
        {"ascii on utf-8 bytes", head + "1 CHAR ASCII\n" + utf8Text, {}, Utf8, S::BytesOverHeader, 0},
        {"unicode in a single-byte file", head + "1 CHAR UNICODE\n", {}, Utf8OrWindows1252, S::Default, 0},
        {"unknown set", head + "1 CHAR KOI8-R\n", {}, Utf8OrWindows1252, S::Default, 0},
        {"no char line", head + "0 @I1@ INDI\n", {}, Utf8OrWindows1252, S::Default, 0},
        {"char line after the header", head + "0 @I1@ INDI\n1 CHAR ANSEL\n", {}, Utf8OrWindows1252, S::Default, 0},
        {"char at level two", head + "2 CHAR ANSEL\n", {}, Utf8OrWindows1252, S::Default, 0},
        {"empty file", "", {}, Utf8OrWindows1252, S::Default, 0},
        {"chosen over the header", head + "1 CHAR ANSEL\n", Cp437, Cp437, S::Chosen, 0},
        {"chosen utf-8 skips its mark", "\xEF\xBB\xBF" + head, Utf8, Utf8, S::Chosen, 3},
        {"chosen ansel keeps a utf-8 mark", "\xEF\xBB\xBF" + head, Ansel, Ansel, S::Chosen, 0},
        {"chosen unicode takes the mark's order", "\xFE\xFF" + utf16be(head), Utf16Le, Utf16Be, S::Chosen, 2},
        {"chosen unicode takes the bytes' order", utf16be(head), Utf16Le, Utf16Be, S::Chosen, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EncodingChoice choice = detectEncoding(c.bytes, true, c.chosen);
        EXPECT_EQ(choice.encoding, c.encoding);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.markLength, c.markLength);
    }
}

TEST(EncodingDetection, AHeadCutInsideACharacterStillCountsAsUtf8) {
    std::string bytes = head + "1 CHAR ANSEL\n";
    while (bytes.size() < detectionWindow - 1)
        bytes += "2 PLAC Köln\n";
    bytes.resize(detectionWindow - 1);
    bytes += "\xC3"; // the first byte of "ö"; the rest lies beyond the window
    EXPECT_EQ(detectEncoding(bytes, false).source, EncodingSource::BytesOverHeader);
    // Had the file ended there, the bytes would not be UTF-8.
    EXPECT_EQ(detectEncoding(bytes, true).source, EncodingSource::Header);
}

TEST(EncodingDetection, DescribesTheChoiceInGerman) {
    struct Case {
        std::string bytes;
        std::optional<InputEncoding> chosen;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {head + "1 CHAR ANSEL\n", {}, "Zeichensatz: ANSEL (laut Kopfzeile \"1 CHAR ANSEL\")"},
        {head + "1 CHAR ANSEL\n2 PLAC Köln\n", {}, "Zeichensatz: UTF-8 (erkannt an den Bytes; die Kopfzeile \"1 CHAR ANSEL\" trifft nicht zu)"},
        {"\xFF\xFE" + utf16le(head), {}, "Zeichensatz: UTF-16 LE (erkannt an der Byte-Order-Mark)"},
        {utf16be(head), {}, "Zeichensatz: UTF-16 BE (erkannt an den ersten Bytes)"},
        {head, Cp850, "Zeichensatz: CP850 (mit --encoding gewählt)"},
        {head, {}, "Zeichensatz: UTF-8, sonst Windows-1252 (je Zeile) (die Datei nennt keinen Zeichensatz)"},
        {head + "1 CHAR KOI8-R\n", {}, "Zeichensatz: UTF-8, sonst Windows-1252 (je Zeile) (die Kopfzeile \"1 CHAR KOI8-R\" hilft nicht weiter)"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(describeEncoding(detectEncoding(c.bytes, true, c.chosen)), c.text);
}

TEST(InputEncoding, NamesInAnyCase) {
    struct Case {
        const char* name;
        std::optional<InputEncoding> encoding;
    };
    // clang-format off
    const Case cases[] = {
        {"UTF-8", Utf8}, {"utf-8", Utf8}, {"Unicode", Utf16Le}, {"UTF-16BE", Utf16Be},
        {"ansel", Ansel}, {"ASCII", Ascii}, {"ANSI", Windows1252}, {"ibm windows", Windows1252},
        {"Windows-1252", Windows1252}, {"IBMPC", Cp850}, {"IBM DOS", Cp850}, {"cp437", Cp437},
        {"Macintosh", MacRoman}, {"latin1", Latin1}, {"ISO-8859-1", Latin1}, {" ANSEL ", Ansel},
        {"EBCDIC", std::nullopt}, {"", std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(encodingFromName(c.name), c.encoding) << c.name;
}
