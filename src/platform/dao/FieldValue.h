#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel::dao {

// The value of no assignment: the column stays NULL.
struct NullValue {};
inline constexpr NullValue Null{};

// A text handed to a field without a copy: it must stay unchanged until the
// row's Update is done (or the field gets another value).
struct BorrowedText {
    std::string_view text;
};
inline BorrowedText borrow(std::string_view text) {
    return {text};
}

// The Value of one field of the row being added. Assigning a text copies it
// into the field (its memory is kept from row to row), unless it is borrowed.
// A value must suit the field: a text in a Long field or a number in a Text
// or Memo field raises 13 in every engine, as the Jet file refuses it, so
// that a program's mistake shows whichever engine it runs on.
class FieldValue {
public:
    enum class Kind { Null, Number, Text };

    // `numeric`: the column is a Long field.
    explicit FieldValue(bool numeric = false) : numeric(numeric) {}

    FieldValue& operator=(std::string_view text); // 13 on a Long field
    FieldValue& operator=(BorrowedText borrowed); // 13 on a Long field
    FieldValue& operator=(std::int32_t number);   // 13 on a Text or Memo field
    FieldValue& operator=(NullValue);

    Kind kind() const { return held; }
    bool isNull() const { return held == Kind::Null; }
    std::int32_t number() const { return value; }
    std::string_view text() const { return isBorrowed ? borrowed : std::string_view(copy); }

private:
    bool numeric;
    Kind held = Kind::Null;
    std::int32_t value = 0;
    std::string copy;
    std::string_view borrowed;
    bool isBorrowed = false;
};

// A field of the cursor: its column name and the Value of the row being added.
struct RecordsetField {
    std::string Name;
    FieldValue Value;
};

} // namespace quarnel::dao
