#include "RecordStream.h"

#include "runtime/RuntimeError.h"

#include <algorithm>

namespace quarnel::spreadsheet::biff8 {

void RecordStream::begin(std::uint16_t type) {
    u16(type);
    u16(0);
    payloadStart_ = bytes_.size();
}

void RecordStream::end() {
    std::size_t length = payloadSize();
    if (length > MaxRecordPayload) throw RuntimeError(err::InvalidCall);
    put16(&bytes_[payloadStart_ - 2], static_cast<std::uint16_t>(length));
    payloadStart_ = bytes_.size();
}

void RecordStream::record(std::uint16_t type, std::string_view payload) {
    begin(type);
    raw(payload);
    end();
}

void RecordStream::patch32(std::size_t at, std::uint32_t v) {
    put32(&bytes_[at], v);
}

bool fitsOneByte(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

void characters(RecordStream& out, std::u16string_view text, bool oneByte) {
    char* p = out.extend(oneByte ? text.size() : 2 * text.size());
    if (oneByte) {
        for (char16_t c : text)
            *p++ = static_cast<char>(c);
    } else {
        for (char16_t c : text)
            p = put16(p, c);
    }
}

void shortString(RecordStream& out, std::u16string_view text) {
    if (text.size() > 255) throw RuntimeError(err::InvalidCall);
    bool oneByte = fitsOneByte(text);
    out.u8(static_cast<std::uint8_t>(text.size()));
    out.u8(oneByte ? 0 : 1);
    characters(out, text, oneByte);
}

void longString(RecordStream& out, std::u16string_view text) {
    if (text.size() > 0xFFFF) throw RuntimeError(err::InvalidCall);
    bool oneByte = fitsOneByte(text);
    out.u16(static_cast<std::uint16_t>(text.size()));
    out.u8(oneByte ? 0 : 1);
    characters(out, text, oneByte);
}

} // namespace quarnel::spreadsheet::biff8
