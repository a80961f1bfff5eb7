#include "platform/dao/FieldValue.h"

#include "platform/dao/DaoError.h"

namespace quarnel::dao {

FieldValue& FieldValue::operator=(std::string_view text) {
    if (numeric) throw engineError(err::TypeMismatch, {});
    // clear and append: the capacity stays, and no overlap check as in assign.
    copy.clear();
    copy.append(text);
    held = Kind::Text;
    isBorrowed = false;
    return *this;
}

FieldValue& FieldValue::operator=(BorrowedText text) {
    if (numeric) throw engineError(err::TypeMismatch, {});
    held = Kind::Text;
    borrowed = text.text;
    isBorrowed = true;
    return *this;
}

FieldValue& FieldValue::operator=(std::int32_t number) {
    if (!numeric) throw engineError(err::TypeMismatch, {});
    held = Kind::Number;
    value = number;
    return *this;
}

FieldValue& FieldValue::operator=(NullValue) {
    held = Kind::Null;
    return *this;
}

} // namespace quarnel::dao
