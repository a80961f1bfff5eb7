#pragma once

#include <string>

namespace quarnel::jet {

// The column types the engine offers, with the codes of the object interface.
enum class FieldType : int {
    Long = 4,  // long integer
    Text = 10, // text up to Size characters
    Memo = 12, // long text
};

// Bits of Field::Attributes.
namespace FieldAttribute {
// Auto-increment: a row that leaves the field NULL gets the next number; a
// number assigned to it is kept.
inline constexpr long AutoIncrement = 16;
} // namespace FieldAttribute

// The engine's size of a text field whose Size is left at 0.
inline constexpr int DefaultTextSize = 50;
// The largest Size of a text field.
inline constexpr int MaxTextSize = 255;

// A new field of a table definition: set its properties, then append it to the
// definition's Fields. Size is the size asked for of a text field (0: the
// engine's default). The file gives the column the longest value written into
// it where that is longer, up to 255 characters, so that nothing that fits a
// text column is cut; a longer value is cut to 255 and counted
// (Database::cutCount). AllowZeroLength = false forbids the zero-length text
// in a text or memo field (NULL stays allowed).
struct Field {
    std::string Name;
    FieldType Type = FieldType::Text;
    int Size = 0;
    long Attributes = 0;
    bool AllowZeroLength = false;
};

} // namespace quarnel::jet
