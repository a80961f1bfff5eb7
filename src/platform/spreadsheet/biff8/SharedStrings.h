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

    // The index of text, added when new.
    std::uint32_t add(std::u16string_view text);
    // The same, and `utf8` (text before its conversion to UTF-16) is kept to
    // find it by.
    std::uint32_t add(std::u16string_view text, std::string_view utf8);
    // The index of the text once added with these UTF-8 bytes, or NotFound:
    // cell texts repeat, and the bytes find them without a conversion.
    // Unknown bytes may still convert to a text of the table (two invalid
    // sequences give the same U+FFFD), so a miss takes add().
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

    // A text's UTF-8 form: where its bytes are in bytes_, and its index.
    struct Utf8Slot {
        std::size_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
        std::uint32_t index = NotFound; // NotFound: a free slot
    };

    void grow();
    void growUtf8();

    // All texts one after the other: one allocation, not one per text.
    std::u16string pool_;
    std::vector<Span> spans_;
    // Open addressing with linear probing, so that sixty thousand names are
    // found without a node per text: each slot holds 32 bits of the text's
    // hash and its index + 1 (0 for a free slot).
    std::vector<std::uint64_t> slots_;
    // The UTF-8 forms, in a table of their own: one text may have several.
    std::string bytes_;
    std::vector<Utf8Slot> utf8Slots_;
    std::size_t utf8Count_ = 0;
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
