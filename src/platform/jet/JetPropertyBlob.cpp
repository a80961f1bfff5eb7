#include "platform/jet/JetPropertyBlob.h"

#include "platform/jet/JetFormat.h"

namespace quarnel::jet {

using namespace format;

namespace {

constexpr std::uint16_t NamesChunk = 0x0080;
constexpr std::uint16_t ColumnChunk = 0x0001;
constexpr std::uint8_t DdlFlag = 0x01;
constexpr std::uint8_t BooleanType = 0x01;

void append16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    append16(b, static_cast<std::uint16_t>(v));
    append16(b, static_cast<std::uint16_t>(v >> 16));
}
void appendName(std::vector<std::uint8_t>& b, const std::u16string& name) {
    append16(b, static_cast<std::uint16_t>(name.size() * 2));
    for (char16_t c : name)
        append16(b, c);
}
// Starts a chunk; finishChunk fills in its length.
std::size_t startChunk(std::vector<std::uint8_t>& b, std::uint16_t type) {
    std::size_t at = b.size();
    append32(b, 0);
    append16(b, type);
    return at;
}
void finishChunk(std::vector<std::uint8_t>& b, std::size_t at) {
    put32(&b[at], static_cast<std::uint32_t>(b.size() - at));
}

} // namespace

std::vector<std::uint8_t> allowZeroLengthBlob(const std::vector<ColumnProperty>& columns) {
    std::vector<std::uint8_t> b = {'M', 'R', '2', 0};
    std::size_t names = startChunk(b, NamesChunk);
    appendName(b, u"AllowZeroLength");
    finishChunk(b, names);
    for (const ColumnProperty& c : columns) {
        std::size_t chunk = startChunk(b, ColumnChunk);
        append32(b, static_cast<std::uint32_t>(6 + c.column.size() * 2));
        appendName(b, c.column);
        append16(b, 9); // this property's length
        b.push_back(DdlFlag);
        b.push_back(BooleanType);
        append16(b, 0); // name number 0: AllowZeroLength
        append16(b, 1);
        b.push_back(c.allowZeroLength ? 1 : 0);
        finishChunk(b, chunk);
    }
    return b;
}

} // namespace quarnel::jet
