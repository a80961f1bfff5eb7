#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarnel::spreadsheet::biff8 {

class RecordStream;

// The shared string table (SST): every cell text once, cells refer to it by
// index. Texts are UTF-16, as the file stores them.
class SharedStrings {
public:
    // The index of text, added when new.
    std::uint32_t add(std::u16string_view text);
    const std::u16string& operator[](std::uint32_t index) const { return texts_[index]; }
    std::size_t size() const { return texts_.size(); }

private:
    std::deque<std::u16string> texts_; // a deque keeps the keys' storage in place
    std::unordered_map<std::u16string_view, std::uint32_t> index_;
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
