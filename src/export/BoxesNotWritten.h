#pragma once

#include "ged/FieldSelection.h"

#include <string_view>

namespace quarnel {

// The field boxes a format has no columns for, by the format's extension:
// the workbook ("xls") writes no notes and sources (9, 10). The window
// disables them while the format is chosen; ged-export leaves them out.
inline FieldSelection boxesNotWritten(std::string_view extension) {
    FieldSelection boxes;
    if (extension == "xls") {
        boxes.set(9);
        boxes.set(10);
    }
    return boxes;
}

} // namespace quarnel
