#include "platform/jet/Recordset.h"

#include "platform/jet/DatabaseFile.h"

namespace quarnel::jet {

Recordset::Recordset(std::shared_ptr<DatabaseFile> file, std::size_t table, std::string name,
                     std::vector<dao::RecordsetField> fields, std::vector<bool> forbidsZeroLength)
    : dao::Recordset(std::move(name), std::move(fields)), file(std::move(file)), table(table),
      forbidsZeroLength(std::move(forbidsZeroLength)), row(this->forbidsZeroLength.size()) {}

Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

bool Recordset::isOpen() const {
    return file && !file->closed();
}

std::int64_t Recordset::addRow(const std::vector<dao::RecordsetField>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dao::FieldValue& value = fields[i].Value;
        CellValue& cell = row[i];
        switch (value.kind()) {
        case dao::FieldValue::Kind::Null:
            cell = CellValue{};
            break;
        case dao::FieldValue::Kind::Number:
            cell = CellValue{CellValue::Kind::Number, value.number(), {}};
            break;
        case dao::FieldValue::Kind::Text:
            if (value.text().empty() && forbidsZeroLength[i])
                throw dao::engineError(dao::err::ZeroLengthText, fields[i].Name);
            cell = CellValue{CellValue::Kind::Text, 0, value.text()};
            break;
        }
    }
    return file->addRow(table, row);
}

} // namespace quarnel::jet
