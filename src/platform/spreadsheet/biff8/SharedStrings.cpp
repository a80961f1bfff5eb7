#include "SharedStrings.h"

#include "WorkbookData.h"
#include "platform/spreadsheet/ApplicationError.h"
#include "platform/spreadsheet/ArialMetrics.h"
#include "platform/spreadsheet/Utf16.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <cstring>

namespace quarnel::spreadsheet::biff8 {

namespace {

constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t Continue = 0x003C;
constexpr std::uint16_t ExtSst = 0x00FF;
constexpr std::size_t MaxBuckets = 128;
// Text starts kept for EXTSST and for reading back: a few kilobytes.
constexpr std::size_t MostStarts = 1024;
constexpr std::size_t SstHead = 4 + 8; // the record's header, its two counts

void nextContinue(RecordStream& out) {
    out.end();
    out.begin(Continue);
}

// Bytes the first piece of a text needs in the current record: its length and
// option bytes and its first character (both halves of a pair).
std::size_t firstPieceSize(std::u16string_view text, bool oneByte) {
    if (text.empty()) return 3;
    if (oneByte) return 4;
    return isHighSurrogate(text[0]) ? 7 : 5;
}

// How many of the characters from `from` fit into `room` bytes, without
// ending between the halves of a surrogate pair.
std::size_t piece(std::u16string_view text, std::size_t from, std::size_t room, bool oneByte) {
    return cutUnits(text.substr(from), oneByte ? room : room / 2);
}

void writeText(RecordStream& out, std::u16string_view text, bool oneByte) {
    char* head = put16(out.extend(3), static_cast<std::uint16_t>(text.size()));
    *head = oneByte ? 0 : 1;
    std::size_t done = 0;
    for (;;) {
        std::size_t n = piece(text, done, out.room(), oneByte);
        characters(out, text.substr(done, n), oneByte);
        done += n;
        if (done == text.size()) return;
        nextContinue(out);
        out.u8(oneByte ? 0 : 1);
    }
}

std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

std::uint64_t load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The UTF-8 bytes eight at a time; the last word overlaps the one before it
// rather than take the bytes one by one, the length in the seed keeping
// the overlap from making two texts alike.
std::uint32_t bytesHash(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            mix(load64(p + i));
        mix(load64(p + n - 8));
    } else if (n >= 4) {
        mix(load32(p) | (load32(p + n - 4) << 32));
    } else if (n > 0) {
        auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        mix(byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
    }
    h *= 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Reads the table's records back from the scratch file, following a text
// into the CONTINUE records it goes on in.
class TableReader {
public:
    TableReader(const ScratchFile& file, std::uint64_t recordStart, std::uint64_t at)
        : file_(file) {
        openRecord(recordStart);
        position_ = at;
    }

    std::u16string text() {
        if (position_ == recordEnd_) openRecord(recordEnd_);
        char head[3];
        read(head, 3);
        std::size_t length = get16(head);
        bool oneByte = head[2] == 0;
        std::u16string text;
        while (text.size() < length) {
            if (position_ == recordEnd_) {
                openRecord(recordEnd_);
                char option;
                read(&option, 1);
                oneByte = option == 0;
            }
            std::size_t room = static_cast<std::size_t>(recordEnd_ - position_);
            std::size_t n = std::min(length - text.size(), oneByte ? room : room / 2);
            std::string bytes(oneByte ? n : 2 * n, '\0');
            read(bytes.data(), bytes.size());
            for (std::size_t i = 0; i < n; ++i)
                text += oneByte ? static_cast<char16_t>(static_cast<unsigned char>(bytes[i]))
                                : static_cast<char16_t>(get16(&bytes[2 * i]));
        }
        return text;
    }

private:
    void openRecord(std::uint64_t start) {
        position_ = start;
        char header[4];
        read(header, 4);
        recordEnd_ = position_ + get16(header + 2);
    }

    void read(char* into, std::size_t n) {
        if (file_.readAt(position_, into, n) != n) throw RuntimeError(err::InvalidCall);
        position_ += n;
    }

    const ScratchFile& file_;
    std::uint64_t position_ = 0;
    std::uint64_t recordEnd_ = 0;
};

void writeExtSst(RecordStream& out, std::size_t perBucket, std::uint64_t tableStart,
                 const std::vector<std::pair<std::uint64_t, std::uint16_t>>& buckets) {
    out.begin(ExtSst);
    out.u16(static_cast<std::uint16_t>(perBucket));
    for (const auto& [position, offsetInRecord] : buckets) {
        out.u32(static_cast<std::uint32_t>(tableStart + position));
        out.u16(offsetInRecord);
        out.u16(0);
    }
    out.end();
}

} // namespace

SharedStrings::SharedStrings() = default;
SharedStrings::~SharedStrings() = default;

SharedStrings::Entry SharedStrings::add(std::string_view utf8) {
    bool knowable = utf8.size() <= LongestKnown;
    std::uint32_t hash = knowable ? bytesHash(utf8) : 0;
    if (knowable)
        if (const Known* known = find(utf8, hash)) return known->entry;
    thread_local std::u16string utf16; // one buffer for the many cells of an export
    toUtf16(utf8, utf16);
    if (utf16.size() > MaxTextLength) throw applicationError();
    Entry entry{count_, static_cast<std::uint32_t>(arial::textUnits(utf16))};
    append(utf16);
    if (knowable) remember(utf8, hash, entry);
    return entry;
}

const SharedStrings::Known* SharedStrings::find(std::string_view utf8, std::uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t slot = slots_[i];
        if (slot == 0) return nullptr;
        if ((slot >> 32) != hash) continue;
        const Known& k = knowns_[static_cast<std::uint32_t>(slot) - 1];
        if (k.length == utf8.size() && std::memcmp(&known_[k.offset], utf8.data(), k.length) == 0)
            return &k;
    }
}

void SharedStrings::remember(std::string_view utf8, std::uint32_t hash, Entry entry) {
    if (knowns_.size() == MostKnown || known_.size() + utf8.size() > KnownBytes) return;
    if (knowns_.empty()) {
        // Room for all at once: grown by doubling, the two copies of a
        // moment would take twice as much.
        knowns_.reserve(MostKnown);
        known_.reserve(KnownBytes);
    }
    if (2 * (knowns_.size() + 1) > slots_.size()) growSlots();
    knowns_.push_back({static_cast<std::uint32_t>(known_.size()),
                       static_cast<std::uint32_t>(utf8.size()), entry});
    known_ += utf8;
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = (std::uint64_t{hash} << 32) | knowns_.size();
}

void SharedStrings::growSlots() {
    std::vector<std::uint64_t> slots(std::max<std::size_t>(1024, 2 * slots_.size()), 0);
    std::size_t mask = slots.size() - 1;
    for (std::uint64_t slot : slots_) {
        if (slot == 0) continue;
        std::size_t i = (slot >> 32) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_ = std::move(slots);
}

void SharedStrings::append(std::u16string_view text) {
    if (!table_) {
        file_ = std::make_unique<ScratchFile>();
        table_ = std::make_unique<RecordStream>(*file_);
        table_->begin(Sst);
        table_->u32(0); // the cells that use the table, counted when it is written
        table_->u32(0); // the texts
    } else if (!table_->recordOpen()) {
        table_->begin(Continue); // the table was written or read back since
    }
    bool oneByte = fitsOneByte(text);
    if (table_->room() < firstPieceSize(text, oneByte)) nextContinue(*table_);
    if (count_ % step_ == 0) noteBucketStart();
    writeText(*table_, text, oneByte);
    ++count_;
}

void SharedStrings::noteBucketStart() {
    starts_.push_back({table_->position(), static_cast<std::uint16_t>(table_->offsetInRecord())});
    if (starts_.size() <= MostStarts) return;
    for (std::size_t i = 0; 2 * i < starts_.size(); ++i)
        starts_[i] = starts_[2 * i];
    starts_.resize((starts_.size() + 1) / 2);
    step_ *= 2;
}

std::u16string SharedStrings::operator[](std::uint32_t index) {
    if (index >= count_) throw RuntimeError(err::InvalidCall);
    if (table_->recordOpen()) table_->end();
    table_->flush();
    const BucketStart& start = starts_[index / step_];
    TableReader reader(*file_, start.position - start.offsetInRecord, start.position);
    for (std::uint32_t i = index / step_ * step_;; ++i) {
        std::u16string text = reader.text();
        if (i == index) return text;
    }
}

void SharedStrings::writeTo(RecordStream& out, std::uint32_t references) {
    if (!table_) {
        out.begin(Sst);
        out.u32(references);
        out.u32(0);
        out.end();
        writeExtSst(out, 8, 0, {});
        return;
    }
    if (table_->recordOpen()) table_->end();
    table_->flush();
    // The SST record's header and counts as they are now, then the rest.
    char head[SstHead];
    if (file_->readAt(0, head, SstHead) != SstHead) throw RuntimeError(err::InvalidCall);
    put32(put32(head + 4, references), count_);
    std::uint64_t tableStart = out.position();
    out.records(std::string_view(head, SstHead));
    out.copyRecords(*file_, SstHead, file_->size() - SstHead);
    // Buckets of a number of texts that the kept starts divide.
    std::size_t perBucket = std::max<std::size_t>(8, (count_ + MaxBuckets - 1) / MaxBuckets);
    perBucket = (perBucket + step_ - 1) / step_ * step_;
    std::vector<std::pair<std::uint64_t, std::uint16_t>> buckets;
    for (std::size_t first = 0; first < count_; first += perBucket) {
        const BucketStart& s = starts_[first / step_];
        buckets.emplace_back(s.position, s.offsetInRecord);
    }
    writeExtSst(out, perBucket, tableStart, buckets);
}

} // namespace quarnel::spreadsheet::biff8
