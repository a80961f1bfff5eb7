// The code page tables against glibc's iconv, byte by byte.

#include "runtime/CodePage.h"

#include "Transcode.h"

#include <gtest/gtest.h>

using namespace quarnel;
using namespace quarnel::test;

namespace {

std::string ours(unsigned char byte, CodePage page) {
    std::string out;
    appendCodePage(out, std::string(1, static_cast<char>(byte)), page);
    return out;
}

} // namespace

TEST(CodePage, UpperHalvesAgreeWithIconv) {
    struct Case {
        const char* iconvName;
        CodePage page;
    };
    const Case cases[] = {
        {"CP1252", CodePage::Windows1252},
        {"CP850", CodePage::Cp850},
        {"CP437", CodePage::Cp437},
        {"MACINTOSH", CodePage::MacRoman},
    };
    for (const auto& c : cases) {
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            SCOPED_TRACE(std::string(c.iconvName) + " byte " + std::to_string(byte));
            if (c.page == CodePage::Windows1252 &&
                (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D))
                continue; // unassigned: iconv refuses them
            // glibc keeps Apple's old choices for two bytes: see below.
            if (c.page == CodePage::MacRoman && (byte == 0xC6 || byte == 0xF0)) continue;
            EXPECT_EQ(ours(static_cast<unsigned char>(byte), c.page),
                      iconvToUtf8(std::string(1, static_cast<char>(byte)), c.iconvName));
        }
    }
}

TEST(CodePage, WhereOurTablesChooseOtherwise) {
    // Windows turns the five unassigned bytes of 1252 into C1 controls.
    EXPECT_EQ(ours(0x81, CodePage::Windows1252), "\u0081");
    EXPECT_EQ(ours(0x9D, CodePage::Windows1252), "\u009D");
    // Apple's current table: increment sign and the Apple logo.
    EXPECT_EQ(ours(0xC6, CodePage::MacRoman), "∆");
    EXPECT_EQ(ours(0xF0, CodePage::MacRoman), "\uF8FF");
}

TEST(CodePage, GermanLettersOfTheDosPages) {
    const std::string bytes = "\x84\x94\x81\x8E\x99\x9A\xE1"; // äöüÄÖÜß in 437 and 850
    for (CodePage page : {CodePage::Cp437, CodePage::Cp850}) {
        std::string out;
        appendCodePage(out, bytes, page);
        EXPECT_EQ(out, "äöüÄÖÜß");
    }
}
