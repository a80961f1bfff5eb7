#include "platform/dao/TableDef.h"

#include <algorithm>

namespace quarnel::dao {

bool sameName(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

void FieldList::Append(Field field) {
    if (field.Name.empty()) throw engineError(err::InvalidArgument, "Feld ohne Namen");
    bool taken = std::any_of(fields.begin(), fields.end(),
                             [&](const Field& f) { return sameName(f.Name, field.Name); });
    if (taken) throw engineError(err::DuplicateName, field.Name);
    if (field.Type == FieldType::Text && (field.Size < 0 || field.Size > MaxTextSize))
        throw engineError(err::InvalidArgument,
                          "Feldgröße " + std::to_string(field.Size) + " von " + field.Name);
    fields.push_back(std::move(field));
}

} // namespace quarnel::dao
