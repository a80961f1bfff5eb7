#include "platform/spreadsheet/biff8/SharedStrings.h"

#include "platform/spreadsheet/ApplicationError.h"
#include "platform/spreadsheet/ArialMetrics.h"
#include "platform/spreadsheet/Utf16.h"
#include "FailingSink.h"
#include "runtime/ScratchFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarnel::test {
namespace {

using spreadsheet::toUtf16;
using spreadsheet::biff8::RecordStream;
using spreadsheet::biff8::SharedStrings;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The table is kept in a file in the form it is saved in, CONTINUE records
// and all: every text must read back from there as it went in, with the
// width it was measured at, before and after the table was written out.
TEST(SharedStrings, TextsReadBackFromTheirRecords) {
    std::vector<std::string> texts = {
        "Müller",
        "\xFF",     // no UTF-8: U+FFFD
        "\xC0\xAF", // overlong: two U+FFFD
        "Mu\xCC\x88ller",
        repeated("Ж", 32767),       // over several CONTINUE records, two bytes a unit
        repeated("é", 9001),        // one byte a unit
        repeated("😀", 16383) + "a", // pairs across the records' ends
        "a",
    };
    SharedStrings strings;
    std::vector<SharedStrings::Entry> entries;
    for (const std::string& t : texts)
        entries.push_back(strings.add(t));
    ScratchFile saved;
    RecordStream out(saved);
    strings.writeTo(out, 0);
    out.flush();
    // Texts added after a save continue the table.
    for (int i = 0; i < 300; ++i) {
        texts.push_back(repeated("ü", static_cast<std::size_t>(i)) + std::to_string(i));
        entries.push_back(strings.add(texts.back()));
    }
    ASSERT_EQ(strings.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::u16string expected = toUtf16(texts[i]);
        EXPECT_EQ(entries[i].index, i) << i;
        EXPECT_EQ(strings[entries[i].index], expected) << i;
        EXPECT_EQ(entries[i].units, spreadsheet::arial::textUnits(expected)) << i;
    }
}

TEST(SharedStrings, ATextPastTheCellLimitIsRefused) {
    SharedStrings strings;
    strings.add("a");
    EXPECT_THROW(strings.add(repeated("Ж", 32768)), RuntimeError);
    EXPECT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings.add("b").index, 1u);
    EXPECT_EQ(strings[1], u"b");
}

// Names and places recur: found again by their bytes, they take no new
// entry, until the texts known fill what the table keeps of them. Past that
// a new text that recurs is stored again, and each entry still holds it.
TEST(SharedStrings, KnownTextsAreFoundAgainWhileThereIsRoomForThem) {
    SharedStrings strings;
    EXPECT_EQ(strings.add("Köln").index, strings.add("Köln").index);
    EXPECT_NE(strings.add("Köln").index, strings.add("Kölnx").index);
    std::string longText(SharedStrings::LongestKnown + 1, 'x');
    std::uint32_t first = strings.add(longText).index;
    EXPECT_NE(strings.add(longText).index, first); // long texts are not looked for

    std::vector<std::string> texts;
    for (std::size_t i = 0; texts.size() < 2 * SharedStrings::MostKnown; ++i)
        texts.push_back("Person " + std::to_string(i) + " in Köln");
    std::vector<std::uint32_t> indexes;
    for (const std::string& t : texts)
        indexes.push_back(strings.add(t).index);
    EXPECT_EQ(strings.add(texts.front()).index, indexes.front());
    std::uint32_t again = strings.add(texts.back()).index;
    EXPECT_NE(again, indexes.back());
    EXPECT_EQ(strings[again], toUtf16(texts.back()));
    EXPECT_EQ(strings[indexes.back()], toUtf16(texts.back()));
    EXPECT_EQ(strings[indexes[texts.size() / 2]], toUtf16(texts[texts.size() / 2]));
}

// The table's records go to their file as the table grows: a write refused
// part of the way (a right taken away, offered for another try) must leave
// each byte to be written once when the save is tried again.
TEST(RecordStream, AFlushTriedAgainWritesEachByteOnce) {
    auto records = [](RecordStream& out) {
        out.record(0x0042, "zwei");
        out.begin(0x003C);
        out.raw(std::string(40, 'x'));
        out.end();
    };
    test::FailingSink whole(1 << 20, err::PermissionDenied);
    RecordStream all(whole);
    records(all);
    all.flush();
    test::FailingSink device(10, err::PermissionDenied, 4);
    RecordStream out(device);
    records(out);
    EXPECT_THROW(out.flush(), RuntimeError);
    device.budget = 1 << 20;
    out.flush();
    EXPECT_EQ(device.bytes, whole.bytes);
    EXPECT_EQ(out.position(), whole.bytes.size());
}

} // namespace
} // namespace quarnel::test
