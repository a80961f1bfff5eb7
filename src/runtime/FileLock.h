#pragma once

#include <string>
#include <sys/types.h>

namespace quarnel {

// An exclusive lock on an output file for the whole of a run, so that two
// runs on one path never write into each other's file: the second one finds
// the lock and changes nothing. The lock is advisory (flock): it keeps out
// other runs and programs that ask for it, not every writer.
//
// A run also claims the output's name, whether a file has it yet or not: an
// output made by the run (and one that takes the old file's place under a new
// inode) is held as an existing one is. The claim is an abstract socket named
// after the folder and the name in upper case, so that it goes with the
// process, leaves no file behind, and holds for O.TXT and o.txt alike, which
// are one file on FAT and exFAT.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Claims the name `path` and locks the regular file there, unless this
    // lock holds them already; a lock on another file is given up first.
    // Nothing to lock (no file, or one we may not read) is no error. Raises
    // FileInUse (70) when another run or process holds the name or the file.
    void hold(const std::string& path);
    void release() noexcept;

private:
    void claimName(const std::string& path);

    int fd_ = -1;
    int claim_ = -1;
    std::string claimed_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace quarnel
