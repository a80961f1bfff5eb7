#include "platform/jet/JetIndexLeaf.h"

#include "platform/dao/DaoError.h"
#include "platform/jet/JetFormat.h"

#include <algorithm>
#include <array>
#include <set>

namespace quarnel::jet {

using namespace format;

namespace {

// Where the entries of a leaf page start, and where its entry bitmask starts.
constexpr std::size_t FirstEntry = LeafFirstEntry;
constexpr std::size_t EntryMask = LeafEntryMask;

// Codes of the sort order "General" (legacy) for the digits and the letters,
// as the engine writes them in the indexes of its catalogue. Only codes seen
// there are used; a name with any other character gets no key rather than a
// guessed one.
constexpr std::array<std::uint8_t, 10> DigitCodes = {0x36, 0x38, 0x3A, 0x3C, 0x3E,
                                                     0x40, 0x42, 0x44, 0x46, 0x48};
// a..z; 0 where no code was seen (k, w, x, z).
constexpr std::array<std::uint8_t, 26> LetterCodes = {
    0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x00, 0x5E, 0x60,
    0x62, 0x64, 0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x00, 0x00, 0x76, 0x00};

std::uint8_t code(char16_t c) {
    if (c >= u'0' && c <= u'9') return DigitCodes[c - u'0'];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c >= u'a' && c <= u'z') return LetterCodes[c - u'a'];
    return 0;
}

std::vector<std::uint8_t> entryBytes(const JetIndexEntry& e) {
    std::vector<std::uint8_t> b = e.key;
    b.push_back(static_cast<std::uint8_t>(e.page >> 16));
    b.push_back(static_cast<std::uint8_t>(e.page >> 8));
    b.push_back(static_cast<std::uint8_t>(e.page));
    b.push_back(e.row);
    return b;
}

} // namespace

void appendLongKey(std::vector<std::uint8_t>& key, std::int32_t value) {
    const std::uint32_t v = static_cast<std::uint32_t>(value) ^ 0x80000000u;
    key.push_back(0x7F);
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(static_cast<std::uint8_t>(v >> shift));
}

bool hasTextKey(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return code(c) != 0; });
}

bool appendTextKey(std::vector<std::uint8_t>& key, std::u16string_view text) {
    if (!hasTextKey(text)) return false;
    key.push_back(0x7F);
    for (char16_t c : text)
        key.push_back(code(c));
    key.push_back(0x01);
    key.push_back(0x00);
    return true;
}

std::uint32_t distinctKeys(const std::vector<JetIndexEntry>& entries) {
    std::set<std::vector<std::uint8_t>> keys;
    for (const JetIndexEntry& e : entries)
        keys.insert(e.key);
    return static_cast<std::uint32_t>(keys.size());
}

bool leafFits(const std::vector<JetIndexEntry>& entries) {
    std::size_t used = 0;
    for (const JetIndexEntry& e : entries)
        used += entryBytes(e).size();
    return FirstEntry + used <= PageSize;
}

std::vector<std::uint8_t> leafPage(std::uint32_t tdefPage, std::vector<JetIndexEntry> entries) {
    std::vector<std::vector<std::uint8_t>> sorted;
    sorted.reserve(entries.size());
    for (const JetIndexEntry& e : entries)
        sorted.push_back(entryBytes(e));
    std::sort(sorted.begin(), sorted.end());

    std::vector<std::uint8_t> page(PageSize, 0);
    page[PageType] = LeafPage;
    page[PageMark] = 0x01;
    put32(&page[PageOwner], tdefPage);
    std::size_t used = 0;
    for (const auto& e : sorted) {
        if (FirstEntry + used + e.size() > PageSize)
            throw RuntimeError(dao::err::InvalidArgument,
                               "Der Katalog passt nicht auf eine Indexseite.");
        std::copy(e.begin(), e.end(), page.begin() + static_cast<long>(FirstEntry + used));
        used += e.size();
        // The bit at an entry's end marks where the next one starts (or, after
        // the last, where the entries end).
        page[EntryMask + used / 8] |= static_cast<std::uint8_t>(1 << (used % 8));
    }
    put16(&page[PageFreeSpace], static_cast<std::uint16_t>(PageSize - FirstEntry - used));
    return page;
}

} // namespace quarnel::jet
