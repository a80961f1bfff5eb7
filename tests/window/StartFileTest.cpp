// `quarnel FILE.ged`: the file named on the command line is chosen in the
// loaded window as a click on it would choose it; a file the file list would
// not offer leaves the window as the start-up made it.

#include "window/StartFile.h"

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/DirList.h"
#include "window/DriveList.h"
#include "window/FileList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class StartFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void fileArgumentIsFirstNonOption_data();
    void fileArgumentIsFirstNonOption();
    void fileIsChosenAsByClick_data();
    void fileIsChosenAsByClick();
    void sameStateAsClickingIt();
    void fileListWouldNotOfferIt_data();
    void fileListWouldNotOfferIt();

private:
    QString path(const QString& relative) const { return current_->path() + '/' + relative; }

    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
};

namespace {

// What the window shows and holds once a file is chosen (or not).
struct Chosen {
    QString directory;
    QString listed;
    QString selected;
    QString drive;
    QString nameBox;
    QString status;
    bool exportEnabled;
    std::string gedFilePath;
    std::string exportFilePath;
    std::string workPath;
    std::string lastPath;

    bool operator==(const Chosen&) const = default;
};

Chosen chosen(const Form1& form) {
    return {form.GEDDir()->path(),
            form.GEDFile()->path(),
            form.GEDFile()->fileName(),
            form.GEDDrive()->drive(),
            form.GEDText(1)->text(),
            form.GEDLabel(1)->text(),
            form.GEDButton(1)->isEnabled(),
            form.GEDFilePath,
            form.ExportFilePath,
            form.WorkPath,
            TestStore::lastPath()};
}

char* toString(const Chosen& c) {
    return QTest::toString(
        QString("dir %1, list %2, selected %3, drive %4, box %5, status %6, "
                "export %7, GEDFilePath %8, ExportFilePath %9, WorkPath %10, "
                "LastPath %11")
            .arg(c.directory, c.listed, c.selected, c.drive, c.nameBox, c.status)
            .arg(c.exportEnabled)
            .arg(QString::fromStdString(c.gedFilePath), QString::fromStdString(c.exportFilePath),
                 QString::fromStdString(c.workPath), QString::fromStdString(c.lastPath)));
}

} // namespace

// The window starts in "Start"; the files to open lie in "Daten" beside it.
void StartFileTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    QDir folder(current_->path());
    QVERIFY(folder.mkpath("Start"));
    QVERIFY(folder.mkpath("Daten/ordner.ged"));
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", path("Daten/muster.ged")));
    const QStringList ged{"0 HEAD", "0 @I1@ INDI", "1 NAME Eva /Zweig/", "0 TRLR"};
    writeFile(path("Daten/Zweig.GED"), ged);
    writeFile(path("Daten/.versteckt.ged"), ged);
    writeFile(path("Daten/notiz.txt"), {"kein GEDCOM"});
    writeFile(path("Start/hier.ged"), ged);
    TestStore::setLastPath(path("Start").toStdString());
}

void StartFileTest::cleanup() {
    current_.reset();
    store_.reset();
}

void StartFileTest::fileArgumentIsFirstNonOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("no argument") << QStringList{"quarnel"} << "";
    QTest::newRow("absolute path") << QStringList{"quarnel", "/daten/a b.ged"} << "/daten/a b.ged";
    QTest::newRow("relative path") << QStringList{"quarnel", "a.ged"} << "a.ged";
    QTest::newRow("options passed over")
        << QStringList{"quarnel", "--unbekannt", "-x", "a.ged", "b.ged"} << "a.ged";
    QTest::newRow("only options") << QStringList{"quarnel", "--unbekannt"} << "";
}

void StartFileTest::fileArgumentIsFirstNonOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QCOMPARE(startFileArgument(arguments), file);
}

void StartFileTest::fileIsChosenAsByClick_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("output");
    QTest::newRow("absolute path") << "<abs>Daten/muster.ged"
                                   << "Daten"
                                   << "muster.ged"
                                   << "muster.xls";
    QTest::newRow("relative to the current directory") << "Daten/muster.ged"
                                                       << "Daten"
                                                       << "muster.ged"
                                                       << "muster.xls";
    QTest::newRow("path through ..") << "Start/../Daten/muster.ged"
                                     << "Daten"
                                     << "muster.ged"
                                     << "muster.xls";
    QTest::newRow("upper-case extension") << "<abs>Daten/Zweig.GED"
                                          << "Daten"
                                          << "Zweig.GED"
                                          << "Zweig.xls";
    QTest::newRow("in the folder shown at start") << "<abs>Start/hier.ged"
                                                  << "Start"
                                                  << "hier.ged"
                                                  << "hier.xls";
}

void StartFileTest::fileIsChosenAsByClick() {
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, output);
    if (argument.startsWith("<abs>")) argument = path(argument.mid(5));
    const QString directory = path(folder);

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(form.load());
    QVERIFY(chooseStartFile(form, argument));

    QStringList roots;
    for (const Drive& drive : browsableDrives())
        roots << drive.root;
    const Chosen expected{directory,
                          directory,
                          name,
                          driveOf(directory, roots),
                          output,
                          "Ausgabedatei :",
                          true,
                          (directory + '/' + name).toStdString(),
                          (directory + '/' + output).toStdString(),
                          directory.toStdString(),
                          directory.toStdString() + '\0'};
    QCOMPARE(chosen(form), expected);
    QCOMPARE(form.focusWidget(), static_cast<QWidget*>(form.GEDFile()));
    QCOMPARE(messages.shown.size(), 0u);
}

// The same file chosen from the command line and by the user's click gives
// the same window.
void StartFileTest::sameStateAsClickingIt() {
    Form1 started;
    MessageScript messages;
    messages.attach(started);
    QVERIFY(started.load());
    QVERIFY(chooseStartFile(started, path("Daten/Zweig.GED")));

    TestStore::setLastPath(path("Daten").toStdString());
    Form1 clicked;
    messages.attach(clicked);
    QVERIFY(clicked.load());
    clicked.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clicked));
    clickFile(clicked, "Zweig.GED");

    QCOMPARE(chosen(started), chosen(clicked));
    QCOMPARE(messages.shown.size(), 0u);
}

void StartFileTest::fileListWouldNotOfferIt_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("missing file") << "Daten/fehlt.ged";
    QTest::newRow("missing folder") << "Fehlt/muster.ged";
    QTest::newRow("folder named .ged") << "Daten/ordner.ged";
    QTest::newRow("other extension") << "Daten/notiz.txt";
    QTest::newRow("hidden file") << "Daten/.versteckt.ged";
    QTest::newRow("empty") << "";
}

void StartFileTest::fileListWouldNotOfferIt() {
    QFETCH(QString, argument);
    Form1 form;
    MessageScript messages;
    messages.attach(form);
    QVERIFY(form.load());
    const Chosen before = chosen(form);

    QVERIFY(!chooseStartFile(form, argument));

    QCOMPARE(chosen(form), before);
    QCOMPARE(before.directory, path("Start"));
    QCOMPARE(before.nameBox, QString());
    QVERIFY(!before.exportEnabled);
    QCOMPARE(messages.shown.size(), 0u);
}

QTEST_MAIN(StartFileTest)
#include "StartFileTest.moc"
