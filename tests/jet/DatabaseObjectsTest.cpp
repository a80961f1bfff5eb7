#include "JetReaders.h"
#include "LeuteTable.h"
#include "TempDir.h"
#include "platform/jet/Workspace.h"

#include <filesystem>
#include <gtest/gtest.h>

using quarnel::dao::GeneralLocale;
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
