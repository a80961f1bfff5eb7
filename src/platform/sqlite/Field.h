#pragma once

#include <string>

namespace quarnel::sqlite {

// The column types the engine offers, with the codes of the object interface.
// SQLite declares them as INTEGER, VARCHAR(Size) and TEXT.
enum class FieldType : int {
    Long = 4,  // long integer
    Text = 10, // text up to Size characters
    Memo = 12, // long text
};

// Bits of Field::Attributes.
namespace FieldAttribute {
// Auto-increment. The stand-in keeps it in the definition only: the column is
// a plain INTEGER that takes the value assigned to it, with no key behind it.
inline constexpr long AutoIncrement = 16;
} // namespace FieldAttribute

// The engine's size of a text field whose Size is left at 0.
inline constexpr int DefaultTextSize = 50;
// The largest Size of a text field.
inline constexpr int MaxTextSize = 255;

// A new field of a table definition: set its properties, then append it to the
// definition's Fields. Size is the declared size of a text field (0: the
// engine's default); it documents the layout and is not enforced, so a longer
// value is stored whole. AllowZeroLength = false forbids the zero-length text
// in a text or memo field (NULL stays allowed).
struct Field {
    std::string Name;
    FieldType Type = FieldType::Text;
    int Size = 0;
    long Attributes = 0;
    bool AllowZeroLength = false;
};

} // namespace quarnel::sqlite
