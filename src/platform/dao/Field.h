#pragma once

#include <string>

namespace quarnel::dao {

// The column types the engines offer, with the codes of the object interface.
enum class FieldType : int {
    Long = 4,  // long integer (32 bits)
    Text = 10, // text up to Size characters
    Memo = 12, // long text
};

// Bits of Field::Attributes.
namespace FieldAttribute {
// Auto-increment: a row that leaves the field NULL gets the next number where
// the engine counts (Jet); a number assigned to it is kept.
inline constexpr long AutoIncrement = 16;
} // namespace FieldAttribute

// The engine's size of a text field whose Size is left at 0.
inline constexpr int DefaultTextSize = 50;
// The largest Size of a text field.
inline constexpr int MaxTextSize = 255;

// A new field of a table definition: set its properties, then append it to the
// definition's Fields. Size is the size asked for of a text field (0: the
// engine's default); what an engine does with a longer value its Workspace
// says. AllowZeroLength = false forbids the zero-length text in a text or memo
// field (NULL stays allowed).
struct Field {
    std::string Name;
    FieldType Type = FieldType::Text;
    int Size = 0;
    long Attributes = 0;
    bool AllowZeroLength = false;
};

} // namespace quarnel::dao
