// The window's start-up: where the lists point, what LastPath holds
// afterwards and which messages appear, for the states the setting can be in.

#include "WindowTestSupport.h"
#include "runtime/RuntimeError.h"
#include "window/ApplicationSetup.h"
#include "window/DirList.h"
#include "window/DriveList.h"
#include "window/FileList.h"

#include <QScreen>
#include <QtTest>
#include <unistd.h>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }

    void firstStartShowsCurrentDirectoryAndCreatesLastPath();
    void rememberedDirectoryIsRestored();
    void unusableSettingFallsBackToCurrentDirectory_data();
    void unusableSettingFallsBackToCurrentDirectory();
    void deletedDirectoryIsReportedOnceAndReplaced();
    void otherErrorEndsProgramBeforeShowing();
    void windowIsCentred();
};

namespace {

std::string withTerminator(const QString& path) {
    return path.toStdString() + '\0';
}

void verifyListsShow(Form1& form, const QString& path) {
    QCOMPARE(form.GEDDir()->path(), path);
    QCOMPARE(form.GEDFile()->path(), path);
    QCOMPARE(QString::fromStdString(form.WorkPath), path);
    QStringList roots;
    for (const Drive& drive : browsableDrives())
        roots << drive.root;
    QCOMPARE(form.GEDDrive()->drive(), driveOf(path, roots));
}

} // namespace

void StartupTest::firstStartShowsCurrentDirectoryAndCreatesLastPath() {
    TestStore store;
    CurrentDirectory current;
    QCOMPARE(TestStore::lastPath(), std::string("<none>"));

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(form.load());

    QCOMPARE(messages.shown.size(), 0u);
    verifyListsShow(form, current.path());
    QCOMPARE(TestStore::lastPath(), withTerminator(current.path()));
}

void StartupTest::rememberedDirectoryIsRestored() {
    TestStore store;
    CurrentDirectory current;
    QTemporaryDir remembered;
    TestStore::setLastPath(remembered.path().toStdString());

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(form.load());

    QCOMPARE(messages.shown.size(), 0u);
    verifyListsShow(form, remembered.path());
    QCOMPARE(TestStore::lastPath(), withTerminator(remembered.path()));
}

// Values that give fewer than three characters once the terminator is
// dropped are treated as no setting at all: current directory, no message.
void StartupTest::unusableSettingFallsBackToCurrentDirectory_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty text") << "text"
                                << "";
    QTest::newRow("one character") << "text"
                                   << "/";
    QTest::newRow("two characters") << "text"
                                    << "/a";
    QTest::newRow("number 10") << "number"
                               << "10";
}

void StartupTest::unusableSettingFallsBackToCurrentDirectory() {
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    TestStore store;
    CurrentDirectory current;
    if (kind == "number")
        TestStore::setLastPathNumber(stored.toUInt());
    else
        TestStore::setLastPath(stored.toStdString());

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(form.load());

    QCOMPARE(messages.shown.size(), 0u);
    verifyListsShow(form, current.path());
    QCOMPARE(TestStore::lastPath(), withTerminator(current.path()));
}

void StartupTest::deletedDirectoryIsReportedOnceAndReplaced() {
    TestStore store;
    CurrentDirectory current;
    QString gone;
    {
        QTemporaryDir deleted;
        gone = deleted.path();
    }
    QVERIFY(!QFileInfo::exists(gone));
    TestStore::setLastPath(gone.toStdString());

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(form.load());

    QCOMPARE(messages.shown.size(), 1u);
    QCOMPARE(messages.shown[0].text,
             std::string("Eingestellter Pfad existiert nicht mehr. Es wird der aktuelle Pfad "
                         "verwendet. („") +
                 gone.toStdString() + "“)");
    QCOMPARE(messages.shown[0].buttons, 48);
    QCOMPARE(messages.shown[0].title, std::string("Fehlermeldung von Quarnel"));
    verifyListsShow(form, current.path());
    QCOMPARE(TestStore::lastPath(), withTerminator(current.path()));
    QVERIFY(!form.hasEnded());
}

// A directory that is a loop of symbolic links cannot be opened for another
// reason than a missing path: error 75.
void StartupTest::otherErrorEndsProgramBeforeShowing() {
    TestStore store;
    CurrentDirectory current;
    QString first = current.folder().filePath("first");
    QString second = current.folder().filePath("second");
    QVERIFY(::symlink("second", QFile::encodeName(first).constData()) == 0);
    QVERIFY(::symlink("first", QFile::encodeName(second).constData()) == 0);
    TestStore::setLastPath(first.toStdString());

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(!form.load());

    QCOMPARE(messages.shown.size(), 1u);
    QCOMPARE(messages.shown[0].text, "Fehler Nummer 75 " +
                                         std::string(describeError(err::PathFileAccess)) + " („" +
                                         first.toStdString() + "“)");
    QCOMPARE(messages.shown[0].buttons, 16);
    QCOMPARE(messages.shown[0].title, std::string("Fehler in Quarnel"));
    QVERIFY(form.hasEnded());
    QVERIFY(!form.isVisible());
    QCOMPARE(TestStore::lastPath(), withTerminator(first));
}

// Centred within a pixel's rounding on either axis.
void StartupTest::windowIsCentred() {
    TestStore store;
    CurrentDirectory current;
    Form1 form;
    QVERIFY(form.load());

    const QRect screen = form.screen()->geometry();
    const QRect outer = form.frameGeometry();
    QVERIFY(outer.width() < screen.width() && outer.height() < screen.height());
    QVERIFY2(qAbs((outer.left() - screen.left()) - (screen.right() - outer.right())) <= 2,
             qPrintable(QString("left %1, right %2").arg(outer.left()).arg(outer.right())));
    QVERIFY2(qAbs((outer.top() - screen.top()) - (screen.bottom() - outer.bottom())) <= 2,
             qPrintable(QString("top %1, bottom %2").arg(outer.top()).arg(outer.bottom())));
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
