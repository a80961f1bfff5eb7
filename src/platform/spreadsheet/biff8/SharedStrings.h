#pragma once

#include "RecordStream.h"
#include "runtime/ScratchFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::spreadsheet::biff8 {

// The shared string table (SST): the texts of the cells, which refer to it
// by index. The table is written as it grows, to a scratch file and already
// in the file's form (the SST record and its CONTINUE records), so that a
// workbook of any size holds only the texts it knows again: a text met
// before is found by its UTF-8 bytes while the table knows fewer than
// MostKnown texts of KnownBytes together; past that, a new text that recurs
// is stored again, which the file format allows.
//
// A text never splits inside its length and option bytes, nor between the two
// halves of a surrogate pair; where it continues in a CONTINUE record, the
// option byte is repeated there.
class SharedStrings {
public:
    // What the table keeps of the texts it finds again: with their entries
    // and the table that finds them, 4.5 MiB.
    static constexpr std::size_t MostKnown = 65536;
    static constexpr std::size_t KnownBytes = 2 << 20;
    // Texts longer than this, in UTF-8 bytes, are not looked for again:
    // names, places and dates recur, long texts seldom do.
    static constexpr std::size_t LongestKnown = 255;

    struct Entry {
        std::uint32_t index;
        std::uint32_t units; // the text's width in Arial font units
    };

    SharedStrings();
    ~SharedStrings();
    SharedStrings(const SharedStrings&) = delete;
    SharedStrings& operator=(const SharedStrings&) = delete;

    // The entry of a cell text (not empty), added when new. Bad bytes become
    // U+FFFD; a text of more than MaxTextLength UTF-16 units raises error
    // 1004 and adds nothing.
    Entry add(std::string_view utf8);
    // The text of entry `index`, read back from the table.
    std::u16string operator[](std::uint32_t index);
    std::uint32_t size() const { return count_; }

    // Writes the SST record, its CONTINUE records and the EXTSST record that
    // indexes it; `references` is the number of cells that use the table.
    void writeTo(RecordStream& out, std::uint32_t references);

private:
    struct Known {
        std::uint32_t offset; // in known_
        std::uint32_t length;
        Entry entry;
    };
    struct BucketStart {
        std::uint64_t position; // in the scratch file
        std::uint16_t offsetInRecord;
    };

    const Known* find(std::string_view utf8, std::uint32_t hash) const;
    void remember(std::string_view utf8, std::uint32_t hash, Entry entry);
    void append(std::u16string_view text);
    void noteBucketStart();
    void growSlots();

    std::unique_ptr<ScratchFile> file_;
    std::unique_ptr<RecordStream> table_;
    std::uint32_t count_ = 0;
    // The start of every step_-th text, for EXTSST and for reading a text
    // back; thinned out to every other one as the table grows.
    std::vector<BucketStart> starts_;
    std::uint32_t step_ = 8;

    // The known texts: their bytes one after the other, and an open-addressing
    // table of 32 bits of each one's hash and its number in knowns_ + 1.
    std::string known_;
    std::vector<Known> knowns_;
    std::vector<std::uint64_t> slots_;
};

} // namespace quarnel::spreadsheet::biff8
