#pragma once

#include <cstdint>
#include <string>

namespace quarnel {

// A whole number in the pattern "#,0" with German grouping, whatever the
// machine's locale: 1234567 -> "1.234.567", -1234 -> "-1.234".
std::string formatGrouped(std::int64_t value);

// The same, appended to out (no allocation when out has room).
void appendGrouped(std::string& out, std::int64_t value);

} // namespace quarnel
