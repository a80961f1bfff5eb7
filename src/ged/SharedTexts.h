#pragma once

#include "runtime/EncodingDetection.h"
#include "runtime/TextArena.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// The note and source records of a GED file, found by their id when an
// individual points to one ("1 NOTE @N4@", "1 SNOTE @N4@", "1 SOUR @S12@").
// Most files write these records after the individuals, so they must be
// known before the individuals are read: a first quick pass over the raw
// bytes notes where each record starts (its id and offset, not its text),
// and a record's text is read from the file when a pointer asks for it, in
// the file's character set. Each thread that asks keeps short texts in a
// cache of fixed size, since many individuals cite the same source, and reads
// ahead, since notes are mostly cited in the order they stand.
//
// The text of a record:
//   0 @N1@ NOTE text    its value, then its level-1 CONC (joined as it
//   0 @N1@ SNOTE text   stands) and CONT (joined after a blank)
//   0 @S1@ SOUR         its 1 TITL, else its 1 ABBR, else its 1 TEXT, each
//                       with their level-2 CONC/CONT; else a text on its own
//                       line; else the first other level-1 line with a text
//                       (not a pointer), such as 1 NOTE, 1 AUTH or 1 PUBL,
//                       with its CONC/CONT; a source without any of these
//                       has no text
// A value that starts with "@@" stands for one "@". The text is trimmed.
//
// Asked for, the family records are indexed as well (0 @F1@ FAM), so that an
// individual's parents can be read from the family it is a child of: of a
// family only its first 1 HUSB and 1 WIFE are read, when asked for.
//
// Safe to use from several threads at once. Read errors raise RuntimeError
// 57; a file cut short since it was indexed, or rewritten so that a record
// is not where it stood (its id is not the one asked for), 62; each naming
// the file.
// The kinds of record an index of SharedTexts holds.
struct IndexedKinds {
    bool notesAndSources = true;
    bool families = false;
};

class SharedTexts {
public:
    using Kinds = IndexedKinds;

    // Indexes the open file `fd` (the export's own: the file is not opened
    // again by name, which could give another file; `path` names it in the
    // errors), read at offsets through a duplicate of the descriptor. Only a
    // regular file can be read a second time: for anything else (a pipe, a
    // FIFO, a device) there is no index and nullptr comes back.
    static std::unique_ptr<SharedTexts> index(int fd, const std::string& path,
                                              const EncodingChoice& encoding, Kinds kinds = {});
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;

    enum class Resolved : std::uint8_t { NoRecord, NoText, Text };
    // The text of the note or source record with id `id` (without its @
    // signs), placed in `texts` when there is one.
    Resolved resolve(std::string_view id, TextArena& texts, std::string_view& text) const;

    // The ids of the first husband and wife of the family record with id
    // `id`, placed in `texts`; both stay as they are when the file has no
    // such family, each where the family names none (or @VOID@).
    void parentsOf(std::string_view id, TextArena& texts, std::string_view& husband,
                   std::string_view& wife) const;

    // Number of records found.
    std::size_t size() const { return records_.size(); }

    enum class Kind : std::uint8_t { Note, Source, Family };

private:
    struct Record {
        std::uint64_t offset; // of the record's level-0 line in the file
        std::uint32_t idAt;   // where its id stands in ids_
        std::uint16_t idSize;
        Kind kind;
    };

    // What the first pass finds in a part of the file.
    struct Part {
        std::string ids;
        std::vector<Record> records;
        void add(std::string_view id, std::uint64_t offset, Kind kind);
    };

    SharedTexts(int fd, std::string path, const EncodingChoice& encoding, Kinds kinds);
    // The text of the record with id `id` when it is of the kind asked for.
    Resolved textOf(std::string_view id, bool family, TextArena& texts,
                    std::string_view& text) const;
    void scan();
    template <class Bytes> void scanHalves(std::uint64_t size);
    template <class Bytes> void scanPart(std::uint64_t begin, std::uint64_t end, Part& part) const;
    void buildTable();
    std::string_view idInUtf8(std::string& id, std::ptrdiff_t width) const;
    std::string_view idOf(const Record& r) const { return {ids_.data() + r.idAt, r.idSize}; }
    const Record* find(std::string_view id, std::size_t hash) const;
    struct ThreadState;
    ThreadState& threadState() const;
    std::string_view headOf(ThreadState& state, const Record& r) const;
    bool readText(ThreadState& state, const Record& r, std::string& text) const;

    int fd_;
    std::string path_; // named by every error
    EncodingChoice encoding_;
    Kinds kinds_;
    std::string ids_;
    std::vector<Record> records_;
    // Open addressing by a hash of the id: index + 1 into records_, 0 free.
    std::vector<std::uint32_t> table_;

    std::uint64_t size_ = 0; // the file's, when it was indexed
    std::uint64_t instance_; // tells a thread's state for this index from one for another
};

} // namespace quarnel
