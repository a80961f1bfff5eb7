#include "NumberFormat.h"

namespace quarnel {

void appendGrouped(std::string& out, std::int64_t value) {
    char digits[32];
    int n = 0;
    // Work on the unsigned magnitude so that INT64_MIN has no overflow.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    do {
        if (n % 4 == 3) digits[n++] = '.';
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out.push_back('-');
    while (n > 0) out.push_back(digits[--n]);
}

std::string formatGrouped(std::int64_t value) {
    std::string out;
    appendGrouped(out, value);
    return out;
}

} // namespace quarnel
