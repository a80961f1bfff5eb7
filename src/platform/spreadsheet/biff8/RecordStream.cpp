#include "RecordStream.h"

#include "runtime/AtomicFile.h"
#include "runtime/RuntimeError.h"

#include <algorithm>

namespace quarnel::spreadsheet::biff8 {

namespace {

// Enough to write in large pieces, little beside the rest.
constexpr std::size_t FlushAt = 256 * 1024;

} // namespace

void RecordStream::begin(std::uint16_t type) {
    if (open_) throw RuntimeError(err::InvalidCall);
    u16(type);
    u16(0);
    payloadStart_ = bytes_.size();
    open_ = true;
}

void RecordStream::end() {
    std::size_t length = payloadSize();
    if (!open_ || length > MaxRecordPayload) throw RuntimeError(err::InvalidCall);
    put16(&bytes_[payloadStart_ - 2], static_cast<std::uint16_t>(length));
    open_ = false;
    payloadStart_ = bytes_.size();
    if (bytes_.size() >= FlushAt) flush();
}

void RecordStream::record(std::uint16_t type, std::string_view payload) {
    begin(type);
    raw(payload);
    end();
}

void RecordStream::records(std::string_view data) {
    if (open_) throw RuntimeError(err::InvalidCall);
    bytes_ += data;
    payloadStart_ = bytes_.size();
    if (bytes_.size() >= FlushAt) flush();
}

void RecordStream::flush() {
    if (open_) throw RuntimeError(err::InvalidCall);
    // What the sink took leaves the buffer at once, so that a failure part
    // of the way, and the step tried again after it, write each byte once.
    std::size_t taken = 0;
    try {
        while (taken < bytes_.size()) {
            std::string_view rest = std::string_view(bytes_).substr(taken);
            std::size_t n = sink_ ? sink_->write(rest) : rest.size();
            taken += n;
            flushed_ += n;
        }
    } catch (...) {
        bytes_.erase(0, taken);
        payloadStart_ = bytes_.size();
        throw;
    }
    bytes_.clear();
    payloadStart_ = 0;
}

void RecordStream::skip(std::uint64_t n) {
    if (!counting()) throw RuntimeError(err::InvalidCall);
    flush();
    flushed_ += n;
}

void RecordStream::copyRecords(const ScratchFile& source, std::uint64_t offset,
                               std::uint64_t length) {
    if (counting()) return skip(length);
    flush();
    std::string piece(std::min<std::uint64_t>(length, 1 << 20), '\0');
    while (length > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, piece.size()));
        if (source.readAt(offset, piece.data(), n) != n) throw RuntimeError(err::InvalidCall);
        writeAll(*sink_, std::string_view(piece.data(), n));
        flushed_ += n;
        offset += n;
        length -= n;
    }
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
