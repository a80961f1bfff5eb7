#pragma once

#include "runtime/ByteSink.h"
#include "runtime/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::spreadsheet::biff8 {

// The largest payload a BIFF8 record may carry; longer data continues in
// CONTINUE records.
inline constexpr std::size_t MaxRecordPayload = 8224;

// Little-endian values into bytes of the stream (RecordStream::extend hands
// them out); each returns where the next value goes.
inline char* put16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
    return p + 2;
}
inline char* put32(char* p, std::uint32_t v) {
    return put16(put16(p, static_cast<std::uint16_t>(v)), static_cast<std::uint16_t>(v >> 16));
}
// And back, for bytes read from a scratch file.
inline std::uint16_t get16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
}
inline std::uint32_t get32(const char* p) {
    return get16(p) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}

// A stream of records as it is built: records of a 16-bit type, a 16-bit
// payload length and the payload, all little-endian. One record is open at a
// time; end() writes its length. The bytes gather in a buffer that goes to
// the sink between records, so that a stream of any size takes little memory.
class RecordStream {
public:
    // Writes to `sink`, which must outlive the RecordStream.
    explicit RecordStream(ByteSink& sink) : sink_(&sink) {}
    // A stream that keeps no bytes and only counts them: a workbook laid out
    // before it is written. Its writers may count what they would write
    // (skip) instead of making it.
    RecordStream() = default;
    bool counting() const { return sink_ == nullptr; }
    // Counts n bytes of whole records without their bytes; no record may be
    // open. Only on a counting stream.
    void skip(std::uint64_t n);

    void begin(std::uint16_t type);
    void end();
    // A record without payload, or with a payload built elsewhere.
    void record(std::uint16_t type, std::string_view payload = {});

    void u8(std::uint8_t v) { bytes_ += static_cast<char>(v); }
    void u16(std::uint16_t v) { put16(extend(2), v); }
    void u32(std::uint32_t v) { put32(extend(4), v); }
    void raw(std::string_view data) { bytes_ += data; }
    // Whole records put together elsewhere; no record may be open.
    void records(std::string_view data);
    // Appends n bytes for the caller to fill, through put16 and put32: the
    // cell records and shared strings are most of the stream, and a byte at a
    // time through the string costs more than the bytes themselves.
    char* extend(std::size_t n) {
        std::size_t at = bytes_.size();
        bytes_.resize(at + n);
        return bytes_.data() + at;
    }
    void zeros(std::size_t n) { bytes_.append(n, '\0'); }

    // Whole records of `length` bytes read from `source` at `offset`, passed
    // on without going through the buffer. No record may be open.
    void copyRecords(const ScratchFile& source, std::uint64_t offset, std::uint64_t length);
    // Hands the buffer to the sink; no record may be open.
    void flush();

    // Bytes in the stream so far: the position of the next byte.
    std::uint64_t position() const { return flushed_ + bytes_.size(); }
    // Payload bytes of the open record so far, and how many more fit.
    std::size_t payloadSize() const { return bytes_.size() - payloadStart_; }
    std::size_t room() const { return MaxRecordPayload - payloadSize(); }
    // Offset of the next byte from the start of the open record's header.
    std::size_t offsetInRecord() const { return payloadSize() + 4; }
    bool recordOpen() const { return open_; }

private:
    ByteSink* sink_ = nullptr;
    std::uint64_t flushed_ = 0; // bytes already in the sink
    std::string bytes_;
    std::size_t payloadStart_ = 0;
    bool open_ = false;
};

// A text of at most 255 characters with an 8-bit length (font and sheet names),
// and one with a 16-bit length (number formats): length, then the option byte
// (0: one byte per character, 1: UTF-16), then the characters.
void shortString(RecordStream& out, std::u16string_view text);
void longString(RecordStream& out, std::u16string_view text);

// The characters alone, one byte each when all are below U+0100.
bool fitsOneByte(std::u16string_view text);
void characters(RecordStream& out, std::u16string_view text, bool oneByte);

} // namespace quarnel::spreadsheet::biff8
