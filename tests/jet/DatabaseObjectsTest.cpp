#include "JetReaders.h"
#include "LeuteTable.h"
#include "TempDir.h"
#include "platform/jet/Workspace.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace FieldAttribute = quarnel::dao::FieldAttribute;
using quarnel::dao::FieldType;
using quarnel::dao::GeneralLocale;
using quarnel::dao::TableDef;
using namespace quarnel::jet;
using namespace quarnel::test;

namespace {

struct JetFile {
    TempDir dir;
    std::string path = dir.file("leute.mdb");
    Workspace workspace;

    Database create() {
        Database db = workspace.CreateDatabase(path, GeneralLocale, CreateOptions);
        db.TableDefs().Append(leute(db));
        return db;
    }
};

} // namespace

TEST(JetCreateDatabase, TheFileAppearsOnlyAtCloseAndReplacesAnOldOneThen) {
    JetFile file;
    writeFile(file.path, "alte Datei");
    {
        Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, CreateOptions,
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
            Database db = file.workspace.CreateDatabase(file.path, GeneralLocale, CreateOptions,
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
