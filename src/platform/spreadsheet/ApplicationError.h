#pragma once

#include "runtime/RuntimeError.h"

namespace quarnel::spreadsheet {

// The run-time errors the spreadsheet application reports for a failing call.
namespace apperr {
// A call the object cannot carry out: a cell outside the sheet, a text past
// the cell's limit, a range text that names no cells, a selection on a sheet
// that is not active.
inline constexpr int ApplicationDefined = 1004;
// An item of a collection that does not exist, e.g. Workbooks(2).
inline constexpr int SubscriptOutOfRange = 9;
// A member of an object that is not there, e.g. ActiveWorkbook without any.
inline constexpr int NoObject = 91;
} // namespace apperr

inline RuntimeError applicationError() {
    return RuntimeError(apperr::ApplicationDefined);
}
inline RuntimeError subscriptOutOfRange() {
    return RuntimeError(apperr::SubscriptOutOfRange, "Index außerhalb des gültigen Bereichs");
}
inline RuntimeError noObject() {
    return RuntimeError(apperr::NoObject,
                        "Objektvariable oder With-Blockvariable nicht festgelegt");
}

} // namespace quarnel::spreadsheet
