#pragma once

#include "ByteSink.h"

#include <string>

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

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace quarnel
