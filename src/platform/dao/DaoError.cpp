#include "platform/dao/DaoError.h"

#include <string>

namespace quarnel::dao {

std::string_view describeEngineError(int number) {
    switch (number) {
    case err::TypeMismatch:
        return "Typen unverträglich";
    case err::EngineFailure:
        return "Fehler im Datenbankmodul";
    case err::InvalidArgument:
        return "Ungültiges Argument für das Datenbankmodul";
    case err::TableExists:
        return "Die Tabelle existiert bereits";
    case err::UpdateWithoutAddNew:
        return "Update ohne vorheriges AddNew";
    case err::NoCurrentRecord:
        return "Kein aktueller Datensatz";
    case err::NoTransaction:
        return "Keine Transaktion offen";
    case err::RecordTooLarge:
        return "Der Datensatz ist zu groß";
    case err::CannotOpen:
        return "Das Datenbankmodul kann die Datei nicht öffnen";
    case err::TableNotFound:
        return "Die Tabelle wurde nicht gefunden";
    case err::InvalidName:
        return "Der Name ist kein zulässiger Name";
    case err::InvalidBookmark:
        return "Ungültiges Lesezeichen";
    case err::DuplicateName:
        return "Der Feldname ist bereits vergeben";
    case err::DatabaseExists:
        return "Die Datenbank existiert bereits";
    case err::NoFields:
        return "Die Tabellendefinition enthält keine Felder";
    case err::ItemNotFound:
        return "Das Feld ist in dieser Auflistung nicht enthalten";
    case err::ZeroLengthText:
        return "Das Feld darf keine Zeichenfolge der Länge Null enthalten";
    case err::NotADatabase:
        return "Die Datei ist keine Datenbank oder ist beschädigt";
    case err::ObjectClosed:
        return "Das Objekt ist bereits geschlossen";
    default:
        return describeError(number);
    }
}

RuntimeError engineError(int number, std::string_view detail) {
    std::string description(describeEngineError(number));
    if (!detail.empty()) {
        description += ": ";
        description += detail;
    }
    return RuntimeError(number, std::move(description));
}

} // namespace quarnel::dao
