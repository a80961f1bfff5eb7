#include "platform/jet/TableDef.h"

#include "platform/jet/JetError.h"

#include <algorithm>

namespace quarnel::jet {

void FieldList::Append(Field field) {
    if (field.Name.empty()) throw engineError(err::InvalidArgument, "Feld ohne Namen");
    bool taken = std::any_of(fields.begin(), fields.end(),
                             [&](const Field& f) { return f.Name == field.Name; });
    if (taken) throw engineError(err::DuplicateName, field.Name);
    if (field.Type == FieldType::Text && (field.Size < 0 || field.Size > MaxTextSize))
        throw engineError(err::InvalidArgument,
                          "Feldgröße " + std::to_string(field.Size) + " von " + field.Name);
    fields.push_back(std::move(field));
}

namespace {

ColumnKind kindOf(FieldType type) {
    switch (type) {
    case FieldType::Long:
        return ColumnKind::Long;
    case FieldType::Text:
        return ColumnKind::Text;
    case FieldType::Memo:
        return ColumnKind::Memo;
    }
    throw engineError(err::InvalidArgument, "Feldtyp " + std::to_string(static_cast<int>(type)));
}

} // namespace

std::vector<ColumnSpec> columnSpecsOf(const TableDef& table) {
    std::vector<ColumnSpec> specs;
    for (const Field& field : table.Fields) {
        ColumnSpec spec;
        spec.name = field.Name;
        spec.kind = kindOf(field.Type);
        spec.size = field.Type == FieldType::Text ? field.Size : 0;
        spec.autoIncrement = (field.Attributes & FieldAttribute::AutoIncrement) != 0;
        // The object interface's default for a new field: zero-length text
        // forbidden unless it is allowed.
        spec.allowZeroLength = field.AllowZeroLength;
        specs.push_back(std::move(spec));
    }
    return specs;
}

} // namespace quarnel::jet
