#include "JetReaders.h"
#include "TempDir.h"
#include "platform/jet/Workspace.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using quarnel::RuntimeError;
using namespace quarnel::jet;
using namespace quarnel::test;

namespace {

constexpr int Options = DatabaseOption::Version30 | DatabaseOption::Encrypt;

Field field(std::string name, FieldType type, int size, bool allowZeroLength, long attributes = 0) {
    Field f;
    f.Name = std::move(name);
    f.Type = type;
    f.Size = size;
    f.AllowZeroLength = allowZeroLength;
    f.Attributes = attributes;
    return f;
}

// The error number a call raises; 0 when it raises none.
int raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

// The table Leute: Nr (long, auto-increment), Name (text 10, no zero-length),
// Ort (text, engine default size), Notiz (memo).
TableDef leute(const Database& db) {
    TableDef table = db.CreateTableDef("Leute");
    table.Fields.Append(field("Nr", FieldType::Long, 0, false, FieldAttribute::AutoIncrement));
    table.Fields.Append(field("Name", FieldType::Text, 10, false));
    table.Fields.Append(field("Ort", FieldType::Text, 0, true));
    table.Fields.Append(field("Notiz", FieldType::Memo, 0, true));
    return table;
}

struct JetFile {
    TempDir dir;
    std::string path = dir.file("leute.mdb");
    Workspace workspace;

    Database create() {
        Database db = workspace.CreateDatabase(path, GeneralLocale, Options);
        db.TableDefs().Append(leute(db));
        return db;
    }
};

} // namespace

TEST(JetCreateDatabase, RefusesBadArgumentsAndAnExistingFileBeforeTouchingTheDisk) {
    struct Case {
        const char* locale;
        int options;
        int number;
    };
    for (const Case& c : {
             Case{";LANGID=0x0409;CP=1252;COUNTRY=0", 64, 3001},
             Case{";CP=1252;COUNTRY=0", Options, 3001},
             Case{";LANGID=deutsch", Options, 3001},
             Case{";FARBE=1;LANGID=0x0409", Options, 3001},
         }) {
        JetFile file;
        EXPECT_EQ(raised([&] { file.workspace.CreateDatabase(file.path, c.locale, c.options); }),
                  c.number)
            << c.locale << " " << c.options;
        EXPECT_TRUE(std::filesystem::is_empty(file.dir.path())) << c.locale;
    }
    JetFile file;
    writeFile(file.path, "fremd");
    EXPECT_EQ(raised([&] { file.workspace.CreateDatabase(file.path, GeneralLocale, Options); }),
              3204);
    EXPECT_EQ(readFile(file.path), "fremd");
}

TEST(JetCreateDatabase, TheFileAppearsOnlyAtCloseAndReplacesAnOldOneThen) {
    JetFile file;
    writeFile(file.path, "alte Datei");
    {
        Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, Options,
                                                    ExistingFile::ReplaceOnClose);
        db.TableDefs().Append(leute(db));
        Recordset rs = db.OpenRecordset("Leute");
        rs.AddNew();
        rs.Fields("Name").Value = std::string_view("Anna");
        rs.Update();
        // Until Close the old file stays, and no other name shows in the folder.
        EXPECT_EQ(readFile(file.path), "alte Datei");
        EXPECT_EQ(namesIn(file.dir.path()), std::vector<std::string>{"leute.mdb"});
        rs.Close();
        db.Close();
    }
    EXPECT_EQ(namesIn(file.dir.path()), std::vector<std::string>{"leute.mdb"});
    EXPECT_EQ(mdbExport(file.path, "Leute"), "Nr,Name,Ort,Notiz\n1,\"Anna\",,\n");
}

TEST(JetCreateDatabase, ADatabaseDroppedWithoutCloseLeavesNothingBehind) {
    for (bool existing : {false, true}) {
        JetFile file;
        if (existing) writeFile(file.path, "alte Datei");
        {
            Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, Options,
                                                        ExistingFile::ReplaceOnClose);
            db.TableDefs().Append(leute(db));
            Recordset rs = db.OpenRecordset("Leute");
            rs.AddNew();
            rs.Update();
        }
        EXPECT_EQ(namesIn(file.dir.path()),
                  existing ? std::vector<std::string>{"leute.mdb"} : std::vector<std::string>{});
        if (existing) {
            EXPECT_EQ(readFile(file.path), "alte Datei");
        }
    }
}

TEST(JetOpenDatabase, FindsOnlyTheDatabaseBeingWritten) {
    JetFile file;
    EXPECT_EQ(raised([&] { file.workspace.OpenDatabase(file.path, true, false); }), 3051);
    Database first = file.create();
    Database second = file.workspace.OpenDatabase(file.path, true, false);
    EXPECT_EQ(raised([&] { file.workspace.OpenDatabase(file.path, true, true); }), 3051);
    // The object of the creation is released; the second one goes on.
    first = std::move(second);
    Recordset rs = first.OpenRecordset("Leute");
    rs.AddNew();
    rs.Update();
    rs.Close();
    first.Close();
    EXPECT_EQ(raised([&] { file.workspace.OpenDatabase(file.path, true, false); }), 3051);
    EXPECT_EQ(mdbExport(file.path, "Leute"), "Nr,Name,Ort,Notiz\n1,,,\n");
}

TEST(JetRecordset, RefusesMisuseWithItsNumber) {
    JetFile file;
    Database db = file.create();
    Recordset rs = db.OpenRecordset("Leute");
    struct Case {
        const char* name;
        std::function<void()> call;
        int number;
    };
    for (const Case& c : {
             Case{"Update without AddNew", [&] { rs.Update(); }, 3020},
             Case{"LastModified before a row", [&] { rs.LastModified(); }, 3021},
             Case{"unknown field", [&] { rs.Fields("Alter"); }, 3265},
             Case{"bookmark before a row", [&] { rs.Bookmark(1); }, 3159},
             Case{"text into a Long", [&] { rs.Fields("Nr").Value = std::string_view("1"); }, 13},
             Case{"number into a Text", [&] { rs.Fields("Ort").Value = 7; }, 13},
             Case{"unknown table", [&] { db.OpenRecordset("Leute2"); }, 3078},
             Case{"commit without a transaction", [&] { db.CommitTrans(); }, 3034},
             Case{"the table again", [&] { db.TableDefs().Append(leute(db)); }, 3010},
             Case{"a table without fields",
                  [&] { db.TableDefs().Append(db.CreateTableDef("Leer")); }, 3264},
             Case{"a field name twice",
                  [&] {
                      TableDef t = db.CreateTableDef("Doppelt");
                      t.Fields.Append(field("A", FieldType::Long, 0, false));
                      t.Fields.Append(field("A", FieldType::Memo, 0, true));
                  },
                  3191},
             Case{"a text size of 256",
                  [&] {
                      TableDef t = db.CreateTableDef("Breit");
                      t.Fields.Append(field("A", FieldType::Text, 256, true));
                  },
                  3001},
         }) {
        EXPECT_EQ(raised(c.call), c.number) << c.name;
    }
    // A zero-length name is refused and nothing of the row is written; NULL
    // and an empty place are taken.
    rs.AddNew();
    rs.Fields("Name").Value = std::string_view("");
    EXPECT_EQ(raised([&] { rs.Update(); }), 3315);
    rs.Fields("Name").Value = Null;
    rs.Fields("Ort").Value = std::string_view("");
    rs.Update();
    EXPECT_EQ(rs.LastModified(), 1);
    rs.Close();
    db.Close();
    EXPECT_EQ(raised([&] { rs.AddNew(); }), 3420);
    EXPECT_EQ(raised([&] { db.OpenRecordset("Leute"); }), 3420);
    CommandResult read = readersCompare(file.path, "Leute", {{1L, nullptr, "", nullptr}});
    EXPECT_EQ(read.status, 0) << read.output;
}

TEST(JetRecordset, AddsRowsWithTheirBookmarksAndAutoNumbers) {
    JetFile file;
    Database db = file.create();
    Recordset rs = db.OpenRecordset("Leute");
    db.BeginTrans();
    for (const char* name : {"Anna", "Karl", "Eva"}) {
        rs.AddNew();
        rs.Fields("Name").Value = std::string_view(name);
        if (std::string_view(name) == "Karl") rs.Fields("Nr").Value = 10;
        rs.Update();
        rs.Bookmark(rs.LastModified());
    }
    EXPECT_EQ(rs.Bookmark(), 3);
    db.CommitTrans();
    rs.Close();
    db.Close();
    // A number given is kept; NULL takes the next one after the highest.
    EXPECT_EQ(mdbExport(file.path, "Leute"),
              "Nr,Name,Ort,Notiz\n1,\"Anna\",,\n10,\"Karl\",,\n11,\"Eva\",,\n");
}

// A database holds more than one table, each with its own cursor, bookmarks
// and auto-numbers.
TEST(JetRecordset, EachTableOfADatabaseTakesItsOwnRows) {
    JetFile file;
    Database db = file.create();
    TableDef orte = db.CreateTableDef("Orte");
    orte.Fields.Append(field("OrtNr", FieldType::Long, 0, false, FieldAttribute::AutoIncrement));
    orte.Fields.Append(field("Name", FieldType::Text, 0, true));
    db.TableDefs().Append(orte);
    Recordset leute = db.OpenRecordset("Leute");
    Recordset places = db.OpenRecordset("Orte");
    for (const char* place : {"Görlitz", "Zittau"}) {
        places.AddNew();
        places.Fields("Name").Value = std::string_view(place);
        places.Update();
    }
    leute.AddNew();
    leute.Fields("Name").Value = std::string_view("Anna");
    leute.Update();
    EXPECT_EQ(leute.LastModified(), 1);
    EXPECT_EQ(places.LastModified(), 2);
    leute.Close();
    places.Close();
    db.Close();
    EXPECT_EQ(mdbExport(file.path, "Orte"), "OrtNr,Name\n1,\"Görlitz\"\n2,\"Zittau\"\n");
    CommandResult read = readersCompare(file.path, "Leute", {{1L, "Anna", nullptr, nullptr}});
    EXPECT_EQ(read.status, 0) << read.output;
}
