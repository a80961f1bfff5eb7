#pragma once

#include <string>
#include <sys/types.h>

namespace quarnel {

// An exclusive lock on an output file for the whole of a run, so that two
// runs on one path never write into each other's file: the second one finds
// the lock and changes nothing. The lock is advisory (flock): it keeps out
// other runs and programs that ask for it, not every writer.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the regular file at `path`, unless this lock holds it already; a
    // lock on another file is given up first. Nothing to lock (no file, or
    // one we may not read) is no error. Raises FileInUse (70) when another
    // process holds the file.
    void hold(const std::string& path);
    void release() noexcept;

private:
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace quarnel
