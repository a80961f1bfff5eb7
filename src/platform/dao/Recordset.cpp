#include "platform/dao/Recordset.h"

#include "platform/dao/DaoError.h"

namespace quarnel::dao {

Recordset::Recordset(std::string table, std::vector<RecordsetField> fields)
    : table(std::move(table)), fields(std::move(fields)) {}

Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

void Recordset::requireOpen() const {
    if (!isOpen()) throw engineError(err::ObjectClosed, "Recordset " + table);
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
        field.Value = Null;
    adding = true;
}

void Recordset::Update() {
    requireOpen();
    if (!adding) throw engineError(err::UpdateWithoutAddNew, table);
    lastModified = addRow(fields);
    adding = false;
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
    release();
    adding = false;
}

} // namespace quarnel::dao
