// The drive, directory and file lists on their own.

#include "WindowTestSupport.h"
#include "runtime/RuntimeError.h"
#include "window/ApplicationSetup.h"
#include "window/DirList.h"
#include "window/DriveList.h"
#include "window/FileList.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class ListsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void driveOfPath_data();
    void driveOfPath();
    void driveListOffersRootAndSelectsDriveOfPath();
    void dirListShowsAncestorsThenSubdirectories();
    void dirListOpensActivatedEntry();
    void dirListRejectsMissingPath_data();
    void dirListRejectsMissingPath();
    void fileListMatchesPatternIgnoringCase();
    void fileListReportsClickAndKeyboardSelection();
};

void ListsTest::driveOfPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("root itself") << "/"
                                 << "/";
    QTest::newRow("under the root") << "/home/anna"
                                    << "/";
    QTest::newRow("a mount point") << "/media/stick"
                                   << "/media/stick";
    QTest::newRow("under a mount point") << "/media/stick/Daten/alt"
                                         << "/media/stick";
    QTest::newRow("longest mount wins") << "/media/stick/inner/x"
                                        << "/media/stick/inner";
    QTest::newRow("same start, other name") << "/media/sticky"
                                            << "/";
    QTest::newRow("relative path") << "Daten"
                                   << "";
}

void ListsTest::driveOfPath() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    const QStringList roots{"/", "/media/stick", "/media/stick/inner"};
    QCOMPARE(window::driveOf(path, roots), drive);
}

void ListsTest::driveListOffersRootAndSelectsDriveOfPath() {
    DriveList list;
    QVERIFY(list.count() >= 1);
    QCOMPARE(list.itemData(0).toString(), QString("/"));
    QTemporaryDir dir;
    QStringList roots;
    for (int i = 0; i < list.count(); ++i)
        roots << list.itemData(i).toString();
    list.setDrive(dir.path());
    QCOMPARE(list.drive(), driveOf(dir.path(), roots));
}

void ListsTest::dirListShowsAncestorsThenSubdirectories() {
    QTemporaryDir dir;
    for (const char* name : {"beta", "Alpha", ".versteckt", "gamma"})
        QDir(dir.path()).mkdir(name);
    writeFile(dir.filePath("keine.ged"), {"0 HEAD"});

    DirList list;
    list.setPath(dir.path());

    QStringList chain;
    for (QString p = dir.path(); p != "/"; p = QFileInfo(p).path())
        chain.prepend(p);
    chain.prepend("/");
    QStringList expected = chain;
    for (const char* name : {"Alpha", "beta", "gamma"})
        expected << dir.filePath(name);

    QStringList shown;
    for (int row = 0; row < list.count(); ++row)
        shown << list.entryPath(row);
    QCOMPARE(shown, expected);
    QCOMPARE(list.item(0)->text(), QString("/"));
    QCOMPARE(list.item(chain.size() - 1)->text(), QFileInfo(dir.path()).fileName());
    QCOMPARE(list.currentRow(), chain.size() - 1);
}

void ListsTest::dirListOpensActivatedEntry() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("Daten");
    DirList list;
    list.setPath(dir.path());
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy changes(&list, &DirList::changed);

    const int row = list.count() - 1;
    QCOMPARE(list.entryPath(row), dir.filePath("Daten"));
    const QRect entry = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entry.center());
    QCOMPARE(changes.count(), 0); // a click only marks it
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, entry.center());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(list.path(), dir.filePath("Daten"));

    // Enter on the parent goes back up.
    list.setCurrentRow(list.count() - 2);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(list.path(), dir.path());
}

void ListsTest::dirListRejectsMissingPath_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("deleted directory") << "deleted";
    QTest::newRow("a file") << "file";
    QTest::newRow("below a file") << "below file";
    QTest::newRow("empty") << "empty";
}

void ListsTest::dirListRejectsMissingPath() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    writeFile(dir.filePath("a.ged"), {"0 HEAD"});
    QString path = kind == "deleted"      ? dir.filePath("weg")
                   : kind == "file"       ? dir.filePath("a.ged")
                   : kind == "below file" ? dir.filePath("a.ged/x")
                                          : QString();
    DirList list;
    list.setPath(dir.path());
    QSignalSpy changes(&list, &DirList::changed);
    try {
        list.setPath(path);
        QFAIL("no error raised");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), 76);
    }
    QCOMPARE(list.path(), dir.path());
    QCOMPARE(changes.count(), 0);
}

void ListsTest::fileListMatchesPatternIgnoringCase() {
    QTemporaryDir dir;
    for (const char* name : {"c.ged", "A.GED", "b.Ged", "notiz.txt", "ged", "x.ged.bak"})
        writeFile(dir.filePath(name), {"0 HEAD"});
    QDir(dir.path()).mkdir("ordner.ged");
    FileList list;
    list.setPattern("*.ged");
    list.setPath(dir.path());
    QStringList shown;
    for (int row = 0; row < list.count(); ++row)
        shown << list.item(row)->text();
    QCOMPARE(shown, (QStringList{"A.GED", "b.Ged", "c.ged"}));
    QCOMPARE(list.fileName(), QString());
}

void ListsTest::fileListReportsClickAndKeyboardSelection() {
    QTemporaryDir dir;
    for (const char* name : {"eins.ged", "zwei.ged"})
        writeFile(dir.filePath(name), {"0 HEAD"});
    FileList list;
    list.setPattern("*.ged");
    list.setPath(dir.path());
    list.resize(200, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &FileList::fileClicked);
    QSignalSpy keys(&list, &FileList::fileSelectedByKey);
    QSignalSpy activations(&list, &FileList::fileActivated);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(0)).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(list.fileName(), QString("eins.ged"));

    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(keys.count(), 1);
    QCOMPARE(list.fileName(), QString("zwei.ged"));
    QTest::keyClick(&list, Qt::Key_Down); // already on the last file
    QCOMPARE(keys.count(), 1);

    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(activations.count(), 1);

    list.refresh();
    QCOMPARE(list.fileName(), QString("zwei.ged"));
}

QTEST_MAIN(ListsTest)
#include "ListsTest.moc"
