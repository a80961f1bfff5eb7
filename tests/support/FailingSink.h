#pragma once

// A device that takes `budget` bytes, at most `chunk` a call, and then fails
// with run-time error `error` until its budget is raised again.

#include "runtime/ByteSink.h"
#include "runtime/RuntimeError.h"

#include <algorithm>
#include <string>

namespace quarnel::test {

class FailingSink : public ByteSink {
public:
    FailingSink(std::size_t budget, int error, std::size_t chunk = 4096)
        : budget(budget), error(error), chunk(chunk) {}

    std::size_t write(std::string_view data) override {
        if (budget == 0) throw RuntimeError(error);
        std::size_t n = std::min({data.size(), budget, chunk});
        bytes.append(data.substr(0, n));
        budget -= n;
        return n;
    }
    void close() override { closed = true; }
    void cutBack(std::size_t n) override { bytes.resize(bytes.size() - std::min(n, bytes.size())); }

    std::size_t budget;
    int error;
    std::size_t chunk;
    std::string bytes;
    bool closed = false;
};

} // namespace quarnel::test
