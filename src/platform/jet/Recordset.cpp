#include "platform/jet/Recordset.h"

#include "platform/jet/DatabaseFile.h"
#include "platform/jet/JetError.h"

namespace quarnel::jet {

FieldValue& FieldValue::operator=(std::string_view value) {
    if (numeric) throw engineError(err::TypeMismatch, {});
    // clear and append: the capacity stays, and no overlap check as in assign.
    copy.clear();
    copy.append(value);
    kind = Kind::Text;
    isBorrowed = false;
    return *this;
}

FieldValue& FieldValue::operator=(BorrowedText value) {
    if (numeric) throw engineError(err::TypeMismatch, {});
    kind = Kind::Text;
    borrowed = value.text;
    isBorrowed = true;
    return *this;
}

FieldValue& FieldValue::operator=(std::int32_t value) {
    if (!numeric) throw engineError(err::TypeMismatch, {});
    kind = Kind::Number;
    number = value;
    return *this;
}

FieldValue& FieldValue::operator=(NullValue) {
    kind = Kind::Null;
    return *this;
}

Recordset::Recordset(std::shared_ptr<DatabaseFile> file, std::size_t tableNumber,
                     std::string table, std::vector<RecordsetField> fields,
                     std::vector<bool> forbidsZeroLength)
    : file(std::move(file)), tableNumber(tableNumber), table(std::move(table)), fields(std::move(fields)),
      forbidsZeroLength(std::move(forbidsZeroLength)), row(this->fields.size()) {}

Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

void Recordset::requireOpen() const {
    if (!file || file->closed()) throw engineError(err::ObjectClosed, "Recordset " + table);
}

RecordsetField& Recordset::Fields(std::string_view name) {
    requireOpen();
    for (RecordsetField& field : fields)
        if (field.Name == name) return field;
    throw engineError(err::ItemNotFound, name);
}

void Recordset::AddNew() {
    requireOpen();
    for (RecordsetField& field : fields)
        field.Value.kind = FieldValue::Kind::Null;
    adding = true;
}

void Recordset::Update() {
    requireOpen();
    if (!adding) throw engineError(err::UpdateWithoutAddNew, table);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldValue& value = fields[i].Value;
        CellValue& cell = row[i];
        switch (value.kind) {
        case FieldValue::Kind::Null:
            cell = CellValue{};
            break;
        case FieldValue::Kind::Number:
            cell = CellValue{CellValue::Kind::Number, value.number, {}};
            break;
        case FieldValue::Kind::Text:
            if (value.text().empty() && forbidsZeroLength[i])
                throw engineError(err::ZeroLengthText, fields[i].Name);
            cell = CellValue{CellValue::Kind::Text, 0, value.text()};
            break;
        }
    }
    file->addRow(tableNumber, row);
    adding = false;
    lastModified = file->writer().rowCount(tableNumber);
}

std::int64_t Recordset::LastModified() const {
    requireOpen();
    if (lastModified == 0) throw engineError(err::NoCurrentRecord, table);
    return lastModified;
}

void Recordset::Bookmark(std::int64_t bookmark) {
    requireOpen();
    // The cursor only adds rows: its bookmarks are row numbers up to the last one.
    if (bookmark <= 0 || bookmark > lastModified)
        throw engineError(err::InvalidBookmark, std::to_string(bookmark));
    current = bookmark;
}

void Recordset::Close() {
    file.reset();
    adding = false;
}

} // namespace quarnel::jet
