#pragma once

#include "ByteSink.h"

#include <string>
#include <sys/types.h>

namespace quarnel {

// A file opened for appending (created when missing), or created anew.
class FileSink : public ByteSink {
public:
    enum class Mode { Append, Create };

    // Raises RuntimeError (70 no permission, 76 missing folder, …).
    FileSink(const std::string& path, Mode mode);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    std::size_t write(std::string_view data) override;
    void close() override;
    void cutBack(std::size_t bytes) override;
    // Leaves the file as it was before this sink opened it: removed when the
    // sink made it, else cut back to its size then. Never throws.
    void revert() noexcept;

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    off_t sizeAtOpen_ = 0;
    off_t written_ = 0; // by write(), after sizeAtOpen_
};

} // namespace quarnel
