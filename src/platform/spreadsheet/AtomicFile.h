#pragma once

#include "runtime/ByteSink.h"

#include <string>

namespace quarnel::spreadsheet {

// A file that replaces its target only when complete: the bytes go to a
// temporary file in the target's folder (".quarnel-" and six letters), and
// commit() renames it over the target. Until then an existing target stays
// as it was; a file that is never committed is removed again. Like every file Quarnel writes, it is not forced
// to the disk (no fsync): the rename guards against a failed save, not
// against a power cut.
class AtomicFile : public ByteSink {
public:
    // Raises RuntimeError (70 folder not writable, 76 folder missing, …).
    explicit AtomicFile(std::string target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::size_t write(std::string_view data) override;
    // Closes the file and puts it in the target's place.
    void commit();
    // The same as commit(): a closed file is a finished one.
    void close() override { commit(); }

private:
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};

// Writes all of data to sink, whatever share each write() takes.
void writeAll(ByteSink& sink, std::string_view data);

} // namespace quarnel::spreadsheet
