#pragma once

// The property blob of a catalogue row (MSysObjects.LvProp): "MR2\0", a chunk
// of property names, then one chunk of values per column.

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::jet {

struct ColumnProperty {
    std::u16string column;
    bool allowZeroLength = true;
};

// The blob giving each listed column its AllowZeroLength property (a Boolean
// set with the data-definition flag, as DAO sets it when it creates a field).
std::vector<std::uint8_t> allowZeroLengthBlob(const std::vector<ColumnProperty>& columns);

} // namespace quarnel::jet
