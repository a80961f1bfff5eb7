#pragma once

// A disk that fails on request, below SQLite: while a FailingDisk is alive it
// is SQLite's default operating-system layer (VFS), passing every call on to
// the layer it replaced until a failure is armed.

#include <cstdint>

namespace quarnel::test {

class FailingDisk {
public:
    FailingDisk();
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    // Once `bytes` more bytes have been written to any file, every write fails
    // with the SQLite result `resultCode` and the errno `errnoValue`.
    void failWritesAfter(std::int64_t bytes, int resultCode, int errnoValue);
    // The next `count` file opens fail with SQLITE_CANTOPEN and `errnoValue`.
    void failOpens(int count, int errnoValue);
    // Lets every call through again.
    void heal();

    int failures() const;
};

} // namespace quarnel::test
