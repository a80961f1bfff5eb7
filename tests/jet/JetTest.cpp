#include "FailingDisk.h"
#include "platform/jet/Workspace.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quarnel;
using namespace quarnel::jet;

TEST(Experiment, DiskFullMidway) {
    std::remove("/tmp/exp.mdb");
    test::FailingDisk disk;
    Workspace ws;
    Database db = ws.CreateDatabase("/tmp/exp.mdb", GeneralLocale, 34);
    TableDef t = db.CreateTableDef("T");
    Field f; f.Name = "A"; f.Type = FieldType::Long; t.Fields.Append(f);
    Field g; g.Name = "B"; g.Type = FieldType::Memo; t.Fields.Append(g);
    db.TableDefs().Append(t);
    db = ws.OpenDatabase("/tmp/exp.mdb", true, false);
    Recordset rs = db.OpenRecordset("T");
    db.BeginTrans();
    std::string big(300, 'x');
    disk.failWritesAfter(200000, SQLITE_FULL, ENOSPC);
    int n = 0;
    try {
        for (n = 1; n < 100000; ++n) {
            rs.AddNew();
            rs.Fields("A").Value = n;
            rs.Fields("B").Value = big;
            rs.Update();
        }
    } catch (const RuntimeError& e) {
        std::printf("failed at %d: %d %s; inTransaction %d\n", n, e.number(), e.what(), db.inTransaction());
    }
    disk.heal();
    try { if (db.inTransaction()) db.CommitTrans(); } catch (const RuntimeError& e) { std::printf("commit: %s\n", e.what()); }
    rs.Close(); db.Close();
}
