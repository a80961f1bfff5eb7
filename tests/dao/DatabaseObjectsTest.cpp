#include "JetReaders.h"
#include "LeuteTable.h"
#include "SqliteShell.h"
#include "TempDir.h"
#include "platform/jet/Workspace.h"
#include "platform/sqlite/Workspace.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace quarnel::dao;
using namespace quarnel::test;

namespace {

// The two engines under the one set of objects, with what tells them apart:
// the reader of their files.
struct Jet {
    using Workspace = quarnel::jet::Workspace;
    static constexpr const char* fileName = "leute.mdb";
    // Every cell of `table` against `expected`, NULL and "" told apart
    // (mdb-reader, mdbtools): empty when they agree, else what the readers say.
    static std::string differences(const std::string& path, const std::string& table,
                                   const Rows& expected) {
        CommandResult read = readersCompare(path, table, expected);
        return read.status == 0 ? "" : read.output;
    }
};

struct Sqlite {
    using Workspace = quarnel::sqlite::Workspace;
    static constexpr const char* fileName = "leute.sqlite";
    // The same through the sqlite3 shell: each cell as SQL's quote() shows it.
    static std::string differences(const std::string& path, const std::string& table,
                                   const Rows& expected) {
        std::string want;
        for (const auto& row : expected) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (c) want += '|';
                if (std::holds_alternative<std::nullptr_t>(row[c]))
                    want += "NULL";
                else if (std::holds_alternative<long>(row[c]))
                    want += std::to_string(std::get<long>(row[c]));
                else
                    want += "'" + std::get<std::string>(row[c]) + "'";
            }
            want += '\n';
        }
        std::string columns = sqliteShell(
            path, "SELECT group_concat('quote(\"' || name || '\")', ' || ''|'' || ') FROM "
                  "pragma_table_info('" +
                      table + "');");
        columns.pop_back();
        std::string got = sqliteShell(path, "SELECT " + columns + " FROM \"" + table + "\";");
        return got == want ? "" : "expected:\n" + want + "read:\n" + got;
    }
};

struct EngineNames {
    template <class Engine> static std::string GetName(int) {
        return std::is_same_v<Engine, Jet> ? "Jet" : "Sqlite";
    }
};

template <class Engine> class DatabaseObjects : public testing::Test {
protected:
    using Workspace = typename Engine::Workspace;
    using EngineDatabase = decltype(std::declval<Workspace&>().CreateDatabase("", "", 0));

    EngineDatabase create() {
        EngineDatabase db = workspace.CreateDatabase(path, GeneralLocale, CreateOptions);
        db.TableDefs().Append(leute(db));
        return db;
    }

    TempDir dir;
    std::string path = dir.file(Engine::fileName);
    Workspace workspace;
};

using Engines = testing::Types<Jet, Sqlite>;
TYPED_TEST_SUITE(DatabaseObjects, Engines, EngineNames);

TYPED_TEST(DatabaseObjects, CreateDatabaseRefusesBadArgumentsAndAnExistingFileUntouched) {
    struct Case {
        const char* name;
        const char* locale;
        int options;
    };
    for (const Case& c : {
             Case{"an unknown option bit", ";LANGID=0x0409;CP=1252;COUNTRY=0", 64},
             Case{"no LANGID", ";CP=1252;COUNTRY=0", CreateOptions},
             Case{"a LANGID that is no number", ";LANGID=deutsch", CreateOptions},
             Case{"an unknown key", ";FARBE=1;LANGID=0x0409", CreateOptions},
             Case{"a key without a value", ";LANGID", CreateOptions},
             Case{"an empty value", ";LANGID=", CreateOptions},
         }) {
        EXPECT_EQ(raised([&] { this->workspace.CreateDatabase(this->path, c.locale, c.options); }),
                  err::InvalidArgument)
            << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(this->dir.path())) << c.name;
    }
    writeFile(this->path, "fremd");
    EXPECT_EQ(raised([&] { this->workspace.CreateDatabase(this->path, GeneralLocale, CreateOptions); }),
              err::DatabaseExists);
    EXPECT_EQ(readFile(this->path), "fremd");
}

TYPED_TEST(DatabaseObjects, RefuseMisuseWithTheSameNumberInEveryEngine) {
    auto db = this->create();
    auto rs = db.OpenRecordset("Leute");
    auto twice = [&](const char* first, const char* second) {
        TableDef t = db.CreateTableDef("Doppelt");
        t.Fields.Append(field(first, FieldType::Long, 0, false));
        t.Fields.Append(field(second, FieldType::Memo, 0, true));
    };
    auto sized = [&](int size) {
        TableDef t = db.CreateTableDef("Breit");
        t.Fields.Append(field("A", FieldType::Text, size, true));
    };
    struct Case {
        const char* name;
        std::function<void()> call;
        int number;
    };
    for (const Case& c : {
             Case{"Update without AddNew", [&] { rs.Update(); }, err::UpdateWithoutAddNew},
             Case{"LastModified before a row", [&] { rs.LastModified(); }, err::NoCurrentRecord},
             Case{"unknown field", [&] { rs.Fields("Alter"); }, err::ItemNotFound},
             Case{"field name in another case", [&] { rs.Fields("name"); }, err::ItemNotFound},
             Case{"bookmark before a row", [&] { rs.Bookmark(1); }, err::InvalidBookmark},
             Case{"text into a Long", [&] { rs.Fields("Nr").Value = std::string_view("1"); },
                  err::TypeMismatch},
             Case{"borrowed text into a Long", [&] { rs.Fields("Nr").Value = borrow("1"); },
                  err::TypeMismatch},
             Case{"number into a Text", [&] { rs.Fields("Ort").Value = 7; }, err::TypeMismatch},
             Case{"number into a Memo", [&] { rs.Fields("Notiz").Value = 7; }, err::TypeMismatch},
             Case{"unknown table", [&] { db.OpenRecordset("Leute2"); }, err::TableNotFound},
             Case{"commit without a transaction", [&] { db.CommitTrans(); }, err::NoTransaction},
             Case{"the table again", [&] { db.TableDefs().Append(leute(db)); }, err::TableExists},
             Case{"the table again in capitals",
                  [&] {
                      TableDef t = leute(db);
                      t.Name = "LEUTE";
                      db.TableDefs().Append(t);
                  },
                  err::TableExists},
             Case{"a table without fields",
                  [&] { db.TableDefs().Append(db.CreateTableDef("Leer")); }, err::NoFields},
             Case{"a field name twice", [&] { twice("A", "A"); }, err::DuplicateName},
             Case{"a field name twice in another case", [&] { twice("Ort", "ORT"); },
                  err::DuplicateName},
             Case{"a field without a name", [&] { twice("", "A"); }, err::InvalidArgument},
             Case{"a text size of 256", [&] { sized(256); }, err::InvalidArgument},
             Case{"a text size below 0", [&] { sized(-1); }, err::InvalidArgument},
         }) {
        EXPECT_EQ(raised(c.call), c.number) << c.name;
    }
    // None of the refused calls left a mark: the cursor adds its first row
    // now. A zero-length name is refused and the row waits with its values;
    // NULL and a zero-length place are taken.
    rs.AddNew();
    rs.Fields("Nr").Value = 1;
    rs.Fields("Name").Value = std::string_view("");
    EXPECT_EQ(raised([&] { rs.Update(); }), err::ZeroLengthText);
    rs.Fields("Name").Value = Null;
    rs.Fields("Ort").Value = std::string_view("");
    rs.Update();
    EXPECT_EQ(rs.LastModified(), 1);
    EXPECT_EQ(raised([&] { rs.Bookmark(2); }), err::InvalidBookmark);
    rs.Bookmark(1);
    EXPECT_EQ(rs.Bookmark(), 1);
    rs.Close();
    EXPECT_EQ(raised([&] { rs.AddNew(); }), err::ObjectClosed);
    EXPECT_EQ(raised([&] { rs.Fields("Nr"); }), err::ObjectClosed);
    db.Close();
    EXPECT_EQ(raised([&] { db.OpenRecordset("Leute"); }), err::ObjectClosed);
    EXPECT_EQ(raised([&] { db.BeginTrans(); }), err::ObjectClosed);
    EXPECT_EQ(TypeParam::differences(this->path, "Leute", {{1L, nullptr, "", nullptr}}), "");
}

TYPED_TEST(DatabaseObjects, ASecondTableGoesDownToTheEngine) {
    auto db = this->create();
    TableDef familien = db.CreateTableDef("Familien");
    familien.Fields.Append(field("FamNr", FieldType::Long, 0, false));
    familien.Fields.Append(field("Ehemann", FieldType::Text, 10, false));
    EXPECT_EQ(raised([&] { db.TableDefs().Append(familien); }), 0);
    // Each table's cursor counts its own rows.
    auto people = db.OpenRecordset("Leute");
    std::int32_t nr = 0;
    for (const char* name : {"Anna", "Karl"}) {
        people.AddNew();
        people.Fields("Nr").Value = ++nr;
        people.Fields("Name").Value = std::string_view(name);
        people.Update();
    }
    EXPECT_EQ(people.LastModified(), 2);
    auto families = db.OpenRecordset("familien");
    families.AddNew();
    families.Fields("FamNr").Value = 7;
    families.Fields("Ehemann").Value = std::string_view("Karl");
    families.Update();
    EXPECT_EQ(families.LastModified(), 1);
    families.Close();
    people.Close();
    db.Close();
    EXPECT_EQ(
        TypeParam::differences(this->path, "Leute",
                               {{1L, "Anna", nullptr, nullptr}, {2L, "Karl", nullptr, nullptr}}),
        "");
    EXPECT_EQ(TypeParam::differences(this->path, "Familien", {{7L, "Karl"}}), "");
}

TEST(DaoError, EveryNumberOfTheObjectsAndTheEnginesHasItsGermanText) {
    struct Case {
        int number;
        const char* description;
    };
    for (const Case& c : {
             Case{err::InvalidCall, "Ungültiger Prozeduraufruf oder ungültiges Argument"},
             Case{err::OutOfMemory, "Nicht genügend Speicher"},
             Case{err::TypeMismatch, "Typen unverträglich"},
             Case{err::DiskFull, "Datenträger voll"},
             Case{err::EngineFailure, "Fehler im Datenbankmodul"},
             Case{err::InvalidArgument, "Ungültiges Argument für das Datenbankmodul"},
             Case{err::TableExists, "Die Tabelle existiert bereits"},
             Case{err::UpdateWithoutAddNew, "Update ohne vorheriges AddNew"},
             Case{err::NoCurrentRecord, "Kein aktueller Datensatz"},
             Case{err::NoTransaction, "Keine Transaktion offen"},
             Case{err::RecordTooLarge, "Der Datensatz ist zu groß"},
             Case{err::CannotOpen, "Das Datenbankmodul kann die Datei nicht öffnen"},
             Case{err::TableNotFound, "Die Tabelle wurde nicht gefunden"},
             Case{err::InvalidName, "Der Name ist kein zulässiger Name"},
             Case{err::InvalidBookmark, "Ungültiges Lesezeichen"},
             Case{err::DuplicateName, "Der Feldname ist bereits vergeben"},
             Case{err::DatabaseExists, "Die Datenbank existiert bereits"},
             Case{err::NoFields, "Die Tabellendefinition enthält keine Felder"},
             Case{err::ItemNotFound, "Das Feld ist in dieser Auflistung nicht enthalten"},
             Case{err::ZeroLengthText, "Das Feld darf keine Zeichenfolge der Länge Null enthalten"},
             Case{err::NotADatabase, "Die Datei ist keine Datenbank oder ist beschädigt"},
             Case{err::ObjectClosed, "Das Objekt ist bereits geschlossen"},
         }) {
        EXPECT_EQ(describeEngineError(c.number), c.description) << c.number;
    }
    // The detail follows the description; without one the description stands alone.
    EXPECT_EQ(engineError(err::DuplicateName, "Name").description(),
              "Der Feldname ist bereits vergeben: Name");
    EXPECT_EQ(engineError(err::TypeMismatch, {}).description(), "Typen unverträglich");
    EXPECT_EQ(engineError(err::TypeMismatch, {}).number(), 13);
}

} // namespace
