#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::spreadsheet::biff8 {

class RecordStream;

// The shared string table (SST): every cell text once, cells refer to it by
// index. Texts are UTF-16, as the file stores them.
class SharedStrings {
public:
    static constexpr std::uint32_t NotFound = 0xFFFFFFFF;
    // The longest UTF-8 form find() knows; names and places are shorter.
    static constexpr std::size_t LongestRemembered = 27;

    // The index of text, added when new.
    std::uint32_t add(std::u16string_view text);
    // The same, and the text is remembered by `utf8`, the bytes it was
    // converted from, for find().
    std::uint32_t add(std::u16string_view text, std::string_view utf8);
    // The index of a text lately added with these UTF-8 bytes, or NotFound.
    // Cell texts repeat (names, places), and their bytes find them without a
    // conversion. Only some texts are remembered, and unknown bytes may still
    // convert to a text of the table (two invalid sequences both give
    // U+FFFD): a miss takes add().
    std::uint32_t find(std::string_view utf8) const;
    std::u16string_view operator[](std::uint32_t index) const {
        const Span& s = spans_[index];
        return std::u16string_view(pool_).substr(s.offset, s.length);
    }
    std::size_t size() const { return spans_.size(); }

private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };

    // A short text by its UTF-8 bytes, kept in the entry itself so that a
    // look-up reads one cache line.
    struct Remembered {
        std::uint32_t index = NotFound;
        std::uint8_t length = 0;
        char bytes[LongestRemembered];
    };
    // Few enough to stay in the cache: a column of unique texts (indexes,
    // dates) pushes out others, and the names and places that recur come
    // back at their next use.
    static constexpr std::size_t RememberedCount = 4096;

    void grow();

    // All texts one after the other: one allocation, not one per text.
    std::u16string pool_;
    std::vector<Span> spans_;
    // Open addressing with linear probing, so that sixty thousand names are
    // found without a node per text: each slot holds 32 bits of the text's
    // hash and its index + 1 (0 for a free slot).
    std::vector<std::uint64_t> slots_;
    // By a hash of the bytes, the last text there wins; made on first use.
    std::vector<Remembered> remembered_;
};

// Writes the SST record, with as many CONTINUE records as the texts need,
// and the EXTSST record that indexes it. `references` is the number of cells
// that use the table.
//
// A text never splits inside its length and option bytes, nor between the two
// halves of a surrogate pair; where it continues in a CONTINUE record, the
// option byte is repeated there.
void writeSharedStrings(RecordStream& out, const SharedStrings& strings, std::uint32_t references);

} // namespace quarnel::spreadsheet::biff8
