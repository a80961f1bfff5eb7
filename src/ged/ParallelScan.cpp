#include "ParallelScan.h"

#include "runtime/BlockLines.h"
#include "runtime/LineReader.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quarnel {

namespace {

// One block on its way: read by this thread, scanned by a worker, its
// records handed on by this thread.
struct Slot {
    std::vector<char> text;
    std::size_t length = 0;
    std::vector<RecordView> records; // views of `text` and of `texts`
    std::vector<FamilyView> families; // the same
    TextArena texts;                 // the records' texts not in the block as they stand
    std::size_t count = 0;
    std::size_t lines = 0; // lines of the block
    std::exception_ptr error;
    std::uint64_t scanned = 0; // number + 1 of the last block scanned in this slot
};

// Collects a block's records into its slot.
class SlotCollector : public RecordHandler {
public:
    explicit SlotCollector(Slot& slot) : slot_(slot) {
        slot_.count = 0;
        slot_.families.clear();
    }
    void firstRecord() override {}
    void record(RecordView&, std::int32_t, bool) override { ++slot_.count; }
    void family(FamilyView& family) override { slot_.families.push_back(family); }
    // The scanner builds each record in its place in the slot.
    RecordView* recordToFill() override {
        if (slot_.count == slot_.records.size()) slot_.records.emplace_back();
        return &slot_.records[slot_.count];
    }

private:
    Slot& slot_;
};

// Numbers the records in input order and hands them on. The last record of
// each block is held back until it is known whether it is the last of all.
class Numbering {
public:
    explicit Numbering(RecordHandler& out) : out_(out) {}

    // Hands on records[0..count), all but the last, which it holds as it
    // is: its slot is not read into before the next block is handed on.
    void take(RecordView* records, std::size_t count) {
        if (count == 0) {
            // Its slot takes the next block before another record comes.
            detach();
            return;
        }
        begin();
        handHeld(false);
        for (std::size_t i = 0; i + 1 < count; ++i) {
            countOne();
            out_.record(records[i], count_, false);
        }
        countOne();
        held_ = records[count - 1];
        holding_ = true;
        detached_ = false;
    }

    // A copy of the record held, for when its slot goes.
    void detach() {
        if (!holding_ || detached_) return;
        heldCopy_ = copyOf(held_);
        held_ = viewOf(heldCopy_);
        detached_ = true;
    }

    // Hands on a record whose views stay valid while it is handed on, and
    // which is known to be the last or not: no copy of it is kept, which
    // for a record with a long note would be a second one in memory.
    void pass(RecordView& record, bool last) {
        begin();
        handHeld(false);
        countOne();
        out_.record(record, count_, last);
    }

    // A family, whose views stay valid while it is handed on.
    void family(FamilyView& family) {
        begin();
        out_.family(family);
    }

    std::int32_t finish() {
        handHeld(true);
        return count_;
    }

private:
    void begin() {
        if (begun_) return;
        begun_ = true;
        out_.firstRecord();
    }

    void handHeld(bool last) {
        if (!holding_) return;
        holding_ = false;
        out_.record(held_, count_, last);
    }

    void countOne() {
        if (count_ == INT32_MAX) throw RuntimeError(err::Overflow);
        ++count_;
    }

    RecordHandler& out_;
    GEDRecord heldCopy_;
    RecordView held_;
    bool holding_ = false;
    bool detached_ = false; // held_ is a view of heldCopy_
    bool begun_ = false;
    std::int32_t count_ = 0; // records handed on or held
};

// Hands the records of one scanner on this thread to the numbering, each
// while the scanner still holds its texts.
class Forward : public RecordHandler {
public:
    explicit Forward(Numbering& numbering) : numbering_(numbering) {}
    void firstRecord() override {}
    void record(RecordView& record, std::int32_t, bool last) override {
        numbering_.pass(record, last);
    }
    void family(FamilyView& family) override { numbering_.family(family); }

private:
    Numbering& numbering_;
};

// What every scanner of one input is told.
struct ScanOptions {
    bool withNotesAndSources;
    const SharedTexts* shared;
    FamilyChoice families;
};

void scanBlock(Slot& slot, const TextDecoder& decoder, const ScanOptions& options) {
    try {
        SlotCollector collector(slot);
        slot.texts.clear();
        RecordScanner scanner(collector, options.withNotesAndSources, &slot.texts, options.shared,
                              options.families);
        BlockLines lines({slot.text.data(), slot.length}, decoder);
        scanner.lines(lines);
        scanner.finish();
        slot.lines = lines.count();
    } catch (...) {
        slot.error = std::current_exception();
    }
}

// A ring of slots: this thread fills them in input order, the workers scan
// them in that order, and this thread empties them in that order again.
class BlockPipeline {
public:
    BlockPipeline(LineReader& input, Numbering& numbering, const ScanOptions& options,
                  std::size_t blockSize, unsigned workers)
        : input_(input), numbering_(numbering), options_(options),
          blockSize_(blockSize), decoder_(input.encoding().encoding) {
        slots_.resize(2 * std::max(1u, workers) + 2);
        try {
            for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for; with none, this thread scans.
        }
    }

    ~BlockPipeline() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        toScan_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    // Hands on the records of every block; returns false when the rest of
    // the input is to be read line by line.
    bool run() {
        std::uint64_t read = 0;
        bool more = true;
        for (std::uint64_t next = 0;; ++next) {
            // Every free slot takes the next block, as long as the blocks
            // read ahead stay small: a file of records of many megabytes
            // must not fill all slots with them. The slot of the block
            // handed on last is not free: the numbering holds its last record.
            while (more && read - next < slots_.size() - 1 && (read == next || ahead_ < maxAhead))
                if ((more = fill(read))) ++read;
            if (next == read) return !long_;
            handOn(next);
        }
    }

    bool readFailed() const { return readError_ != nullptr; }
    void rethrowReadError() {
        if (readError_) std::rethrow_exception(readError_);
    }

private:
    Slot& slot(std::uint64_t n) { return slots_[n % slots_.size()]; }

    // Reads block n into its slot; false when no block follows.
    bool fill(std::uint64_t n) {
        Slot& s = slot(n);
        // A block of one long record does not keep its memory, once its
        // records, which refer to it, are handed on.
        if (s.text.size() > 4 * blockSize_ + (1 << 20)) std::vector<char>().swap(s.text);
        LineReader::Block got;
        try {
            got = input_.nextBlock(s.text, s.length, blockSize_);
        } catch (...) {
            // The blocks read before stay to be handed on first.
            readError_ = std::current_exception();
            return false;
        }
        if (got != LineReader::Block::Lines) {
            long_ = got == LineReader::Block::Long;
            return false;
        }
        ahead_ += s.length;
        {
            std::lock_guard lock(mutex_);
            filled_ = n + 1;
        }
        toScan_.notify_one();
        return true;
    }

    void handOn(std::uint64_t n) {
        Slot& s = slot(n);
        if (workers_.empty()) {
            scanBlock(s, decoder_, options_);
        } else {
            std::unique_lock lock(mutex_);
            scanned_.wait(lock, [&] { return s.scanned == n + 1; });
        }
        ahead_ -= s.length;
        if (s.error) std::rethrow_exception(std::exchange(s.error, nullptr));
        numbering_.take(s.records.data(), s.count);
        for (FamilyView& family : s.families) numbering_.family(family);
        input_.countLines(s.lines);
    }

    void work() {
        for (;;) {
            std::uint64_t n;
            {
                std::unique_lock lock(mutex_);
                toScan_.wait(lock, [&] { return stopping_ || taken_ < filled_; });
                if (stopping_) return;
                n = taken_++;
            }
            scanBlock(slot(n), decoder_, options_);
            {
                std::lock_guard lock(mutex_);
                slot(n).scanned = n + 1;
            }
            scanned_.notify_all();
        }
    }

    LineReader& input_;
    Numbering& numbering_;
    ScanOptions options_;
    std::size_t blockSize_;
    TextDecoder decoder_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable toScan_;
    std::condition_variable scanned_;
    std::uint64_t filled_ = 0; // blocks read
    std::uint64_t taken_ = 0;  // blocks a worker has begun
    bool stopping_ = false;

    static constexpr std::size_t maxAhead = 2 * LineReader::maxBlock;
    std::size_t ahead_ = 0; // bytes of the blocks read and not yet handed on
    bool long_ = false;
    std::exception_ptr readError_;
};

} // namespace

unsigned coreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

std::int32_t scanRecords(LineReader& input, RecordHandler& handler, bool withNotesAndSources,
                         const SharedTexts* shared, std::size_t blockSize, unsigned workers,
                         FamilyChoice families) {
    Numbering numbering(handler);
    const ScanOptions options{withNotesAndSources, shared, families};
    bool whole;
    {
        BlockPipeline pipeline(input, numbering, options, blockSize, workers);
        whole = pipeline.run();
        // The record held back ends at a level-0 line: it is whole, and
        // stays with the others when the rest cannot be read.
        if (pipeline.readFailed()) numbering.finish();
        pipeline.rethrowReadError();
        numbering.detach();
    }
    if (!whole) {
        Forward forward(numbering);
        RecordScanner scanner(forward, withNotesAndSources, nullptr, shared, families);
        // A long line that changes nothing is read past, not held.
        input.skipUnneeded([&scanner](std::string_view head) { return scanner.needsWhole(head); });
        std::string_view line;
        for (;;) {
            bool more;
            try {
                more = input.next(line);
            } catch (...) {
                // The record being read may lack its end; the one held is whole.
                numbering.finish();
                throw;
            }
            if (!more) break;
            scanner.line(line);
        }
        input.skipUnneeded(nullptr);
        scanner.finish();
    }
    // The GED file is closed before the last record is handed on.
    input.close();
    return numbering.finish();
}

} // namespace quarnel
