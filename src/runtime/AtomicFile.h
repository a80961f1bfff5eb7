#pragma once

#include "runtime/ByteSink.h"

#include <string>

namespace quarnel {

// A file that replaces its target only when complete. The bytes go to an
// unnamed file in the target's folder (O_TMPFILE), which commit() gives a
// name and renames over the target; a run killed before that leaves nothing
// behind, and an existing target stays whole until the rename. Where the
// file system has no unnamed files, a short name of its own (".quarnel-"
// and six letters) stands in. A replaced target's permissions go over to the
// new file. Like every file Quarnel writes, it is not forced to the disk (no
// fsync): the rename guards against a failed save, not against a power cut.
class AtomicFile : public ByteSink {
public:
    // Raises RuntimeError (70 folder not writable, 76 folder missing, …).
    explicit AtomicFile(std::string target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::size_t write(std::string_view data) override;
    // Closes the file and puts it in the target's place. Where the folder
    // refuses the name, the file is kept and commit may be called again.
    void commit();
    // The same as commit(): a closed file is a finished one.
    void close() override { commit(); }
    // The open file, for writers that place their bytes themselves (pwrite).
    int fd() const { return fd_; }
    // A name under which a library that only takes a file name opens the
    // same file for writing (its own open truncates it): the unnamed file
    // through /proc, else the file's short name of its own. Valid until
    // commit().
    std::string writablePath() const;
    const std::string& target() const { return target_; }

private:
    void openUnnamed();
    void openNamed();
    void nameTheFile();
    void discard() noexcept;

    std::string target_;
    std::string folder_;
    std::string temporary_; // the name of the file while it has one
    int fd_ = -1;
};

// Writes all of data to sink, whatever share each write() takes.
void writeAll(ByteSink& sink, std::string_view data);

} // namespace quarnel
