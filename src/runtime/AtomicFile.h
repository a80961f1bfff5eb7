#pragma once

#include "runtime/ByteSink.h"

#include <string>
#include <sys/types.h>

namespace quarnel {

// A file that replaces its target only when complete. The bytes go to an
// unnamed file in the target's folder (O_TMPFILE), which commit() gives a
// name and renames over the target; a run killed before that leaves nothing
// behind, and an existing target stays whole until the rename. Where the
// file system has no unnamed files (FAT, exFAT), a short name of its own
// (".quarnel-" and six letters) stands in, locked (flock) while the file is
// written, so that the next run in the folder can tell a file that a killed
// run left from one still being written (removeStaleTemporaries). A replaced target's permissions go over to the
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
    // Cuts the file back to `bytes` before the end of what write() took.
    void cutBack(std::size_t bytes) override;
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
    void releaseLock() noexcept;

    std::string target_;
    std::string folder_;
    std::string temporary_; // the name of the file while it has one
    int fd_ = -1;
    int lockFd_ = -1; // holds the lock between the close and the rename
    off_t written_ = 0; // by write(), from the start
};

// A name for a file of ours in `folder` (ending in '/', or empty for the
// current one) that no file has yet: ".quarnel-" and six letters.
std::string temporaryNameIn(const std::string& folder);

// Removes the files of ours in `folder` (as temporaryNameIn names them, and
// the journals "-journal" beside them) that no live run holds locked: the
// leftovers of runs that were killed, which would fill a stick. Never throws.
void removeStaleTemporaries(const std::string& folder) noexcept;

// Locks the open file `fd` of ours as written by this run; false when the
// file is no longer there under its name (a cleaner took it first).
bool holdTemporary(int fd) noexcept;

// Renames the finished file `from` over `to`; a folder or file removed while
// it was written is the error that says so (outputVanished), any other
// refusal names `to`.
void renameIntoPlace(const std::string& from, const std::string& to);

// Writes all of data to sink, whatever share each write() takes.
void writeAll(ByteSink& sink, std::string_view data);

} // namespace quarnel
