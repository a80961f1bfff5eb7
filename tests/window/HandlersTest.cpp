// The window driven through its widgets: choosing a file, switching the
// format, typing a name, opening a directory, and one export per format
// whose file is read back by a reader we did not write.

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/DirList.h"
#include "window/DriveList.h"
#include "window/FileList.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class HandlersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void choosingFileDerivesPathsAndRemembersDirectory();
    void keyboardSelectionChoosesFile();
    void formatChangeRenamesOutput_data();
    void formatChangeRenamesOutput();
    void wrongExtensionIsRefused();
    void extensionCheckTakesTheWholeExtension_data();
    void extensionCheckTakesTheWholeExtension();
    void nameWithoutDotPassesCheck();
    void notesAndSourcesFollowFormat();
    void formatChangeWithoutSelectedFileKeepsName();
    void openingDirectoryMovesListsAndWorkPath();
    void exportThroughWidgets_data();
    void exportThroughWidgets();
    void familyBoxesThroughWidgets();

private:
    void clickFile(const QString& name);
    void clickOption(int index);
    void typeName(const QString& name);
    QString data(const QString& name) const { return dataDir_ + '/' + name; }

    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
    std::unique_ptr<Form1> form_;
    MessageScript messages_;
    QString dataDir_;
};

void HandlersTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    QDir(current_->path()).mkpath("Daten/Unterordner");
    dataDir_ = current_->path() + "/Daten";
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", data("muster.ged")));
    writeFile(data("Zweig.GED"), {"0 HEAD", "0 @I1@ INDI", "1 NAME Eva /Zweig/", "0 TRLR"});
    writeFile(data("Unterordner/tief.ged"), {"0 HEAD", "0 TRLR"});
    TestStore::setLastPath(dataDir_.toStdString());

    form_ = std::make_unique<Form1>();
    messages_ = {};
    messages_.attach(*form_);
    QVERIFY(form_->load());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(form_->GEDDir()->path(), dataDir_);
}

void HandlersTest::cleanup() {
    form_.reset();
    current_.reset();
    store_.reset();
}

void HandlersTest::clickFile(const QString& name) {
    test::clickFile(*form_, name);
}

void HandlersTest::clickOption(int index) {
    test::clickOption(*form_, index);
    QVERIFY(form_->GEDOption(index)->isChecked());
}

void HandlersTest::typeName(const QString& name) {
    QLineEdit* box = form_->GEDText(1);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, name);
    QCOMPARE(box->text(), name);
}

void HandlersTest::choosingFileDerivesPathsAndRemembersDirectory() {
    TestStore::setLastPath("/anderswo");
    clickOption(2);
    clickFile("muster.ged");

    QCOMPARE(QString::fromStdString(form_->GEDFilePath), data("muster.ged"));
    QCOMPARE(QString::fromStdString(form_->ExportFilePath), data("muster.txt"));
    QCOMPARE(form_->GEDText(1)->text(), QString("muster.txt"));
    QCOMPARE(QString::fromStdString(form_->WorkPath), dataDir_);
    QCOMPARE(TestStore::lastPath(), dataDir_.toStdString() + '\0');
    QVERIFY(form_->GEDButton(1)->isEnabled());
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei :"));
    QCOMPARE(form_->GEDFile()->fileName(), QString("muster.ged"));
    QCOMPARE(messages_.shown.size(), 0u);
}

void HandlersTest::keyboardSelectionChoosesFile() {
    form_->GEDFile()->setFocus();
    QTest::keyClick(form_->GEDFile(), Qt::Key_Down);
    QCOMPARE(QString::fromStdString(form_->GEDFilePath), data("muster.ged"));
    QTest::keyClick(form_->GEDFile(), Qt::Key_Down);
    QCOMPARE(QString::fromStdString(form_->GEDFilePath), data("Zweig.GED"));
    QCOMPARE(form_->GEDText(1)->text(), QString("Zweig.xls"));
}

void HandlersTest::formatChangeRenamesOutput_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("name");
    QTest::newRow("Text-Datei to Access-Datenbank") << 2 << 3 << "muster.mdb";
    QTest::newRow("Access-Datenbank to Excel-Datei") << 3 << 1 << "muster.xls";
    QTest::newRow("Excel-Datei to Text-Datei") << 1 << 2 << "muster.txt";
    QTest::newRow("Excel-Datei to Excel-Arbeitsmappe") << 1 << 4 << "muster.xlsx";
    QTest::newRow("Excel-Arbeitsmappe to CSV-Datei") << 4 << 5 << "muster.csv";
}

void HandlersTest::formatChangeRenamesOutput() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, name);
    clickOption(from);
    clickFile("muster.ged");
    typeName("eigener-name.abc"); // a typed name is replaced
    clickOption(to);
    QCOMPARE(form_->GEDText(1)->text(), name);
    QCOMPARE(QString::fromStdString(form_->ExportFilePath), data(name));
    QCOMPARE(QString::fromStdString(form_->ExportExtension), name.section('.', -1));
}

void HandlersTest::wrongExtensionIsRefused() {
    clickOption(2);
    clickFile("muster.ged");
    typeName("ergebnis.csv");
    QCOMPARE(QString::fromStdString(form_->ExportFilePath), data("ergebnis.csv"));

    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(messages_.shown.size(), 1u);
    QCOMPARE(messages_.shown[0].text, "Falscher Dateiname ! Die Endung für Text-Datei ist .txt („" +
                                          data("ergebnis.csv").toStdString() + "“)");
    QCOMPARE(messages_.shown[0].buttons, 0);
    QCOMPARE(messages_.shown[0].title, std::string("Quarnel"));
    QVERIFY(!QFileInfo::exists(data("ergebnis.csv")));
    QVERIFY(!QFileInfo::exists(data("muster.txt")));
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei :"));
}

// Only the last three characters are compared with the format.
void HandlersTest::nameWithoutDotPassesCheck() {
    clickOption(2);
    clickFile("muster.ged");
    typeName("mustertxt");
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);
    QCOMPARE(messages_.shown.size(), 0u);
    QVERIFY(QFileInfo::exists(data("mustertxt")));
}

void HandlersTest::extensionCheckTakesTheWholeExtension_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QByteArray>("start"); // of the file written
    QTest::newRow("xlsx for Excel-Datei") << 1 << "muster.xlsx" << true << QByteArray();
    QTest::newRow("xls for Excel-Arbeitsmappe") << 4 << "muster.xls" << true << QByteArray();
    QTest::newRow("lsx for Excel-Arbeitsmappe") << 4 << "muster.lsx" << true << QByteArray();
    QTest::newRow("XLSX for Excel-Arbeitsmappe")
        << 4 << "muster.XLSX" << false << QByteArray("PK\x03\x04");
    QTest::newRow("txt for CSV-Datei") << 5 << "muster.txt" << true << QByteArray();
    QTest::newRow("csv for CSV-Datei")
        << 5 << "muster.csv" << false << QByteArray("\xEF\xBB\xBFIndex;Nachname;");
}

void HandlersTest::extensionCheckTakesTheWholeExtension() {
    QFETCH(int, option);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(QByteArray, start);
    messages_.answer = mb::AnswerNo; // "Excel-Datei jetzt öffnen ?"
    clickOption(option);
    clickFile("muster.ged");
    typeName(name);
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);
    QCOMPARE(!messages_.shown.empty() &&
                 messages_.shown[0].text.starts_with("Falscher Dateiname !"),
             refused);
    QCOMPARE(QFileInfo::exists(data(name)), !refused);
    if (refused) return;
    QFile file(data(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(start.size()), start);
}

void HandlersTest::notesAndSourcesFollowFormat() {
    QCheckBox* notes = form_->GEDCheck(9);
    QCheckBox* sources = form_->GEDCheck(10);
    QVERIFY(!notes->isEnabled() && !notes->isChecked());

    clickOption(2);
    QVERIFY(notes->isEnabled() && sources->isEnabled());
    QVERIFY(!notes->isChecked() && !sources->isChecked());
    QTest::mouseClick(notes, Qt::LeftButton, {}, QPoint(4, notes->height() / 2));
    QVERIFY(notes->isChecked());

    clickOption(3); // enabling leaves the check as it is
    QVERIFY(notes->isEnabled() && notes->isChecked());

    clickOption(1);
    QVERIFY(!notes->isEnabled() && !notes->isChecked());
    QVERIFY(!sources->isEnabled() && !sources->isChecked());

    // Another format gives each box back the state it had.
    clickOption(2);
    QVERIFY(notes->isEnabled() && notes->isChecked());
    QVERIFY(sources->isEnabled() && !sources->isChecked());
}

void HandlersTest::formatChangeWithoutSelectedFileKeepsName() {
    typeName("eigene.txt");
    clickOption(2);
    QCOMPARE(form_->GEDText(1)->text(), QString("eigene.txt"));
    QVERIFY(form_->GEDFilePath.empty());
    QCOMPARE(QString::fromStdString(form_->ExportFilePath), data("eigene.txt"));
    QCOMPARE(form_->ExportExtension, std::string("txt"));
    QCOMPARE(messages_.shown.size(), 0u);
}

void HandlersTest::openingDirectoryMovesListsAndWorkPath() {
    DirList* dir = form_->GEDDir();
    int row = -1;
    for (int i = 0; i < dir->count(); ++i)
        if (dir->entryPath(i) == data("Unterordner")) row = i;
    QVERIFY(row >= 0);
    dir->scrollToItem(dir->item(row));
    // A double-click: the first click marks the entry, the second opens it.
    const QPoint entry = dir->visualItemRect(dir->item(row)).center();
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, entry);
    QCOMPARE(dir->path(), dataDir_);
    QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, entry);

    QCOMPARE(dir->path(), data("Unterordner"));
    QCOMPARE(QString::fromStdString(form_->WorkPath), data("Unterordner"));
    QCOMPARE(form_->GEDFile()->path(), data("Unterordner"));
    QCOMPARE(form_->GEDFile()->count(), 1);
    QCOMPARE(form_->GEDFile()->item(0)->text(), QString("tief.ged"));
    QCOMPARE(form_->GEDDrive()->drive(), driveOf(data("Unterordner"), form_->GEDDrive()->roots()));
    // Only choosing a file stores the directory.
    QCOMPARE(TestStore::lastPath(), dataDir_.toStdString() + '\0');

    clickFile("tief.ged");
    QCOMPARE(QString::fromStdString(form_->GEDFilePath), data("Unterordner/tief.ged"));
    QCOMPARE(TestStore::lastPath(), data("Unterordner").toStdString() + '\0');
}

void HandlersTest::exportThroughWidgets_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("output");
    QTest::newRow("Excel-Datei") << 1 << "muster.xls";
    QTest::newRow("Text-Datei") << 2 << "muster.txt";
    QTest::newRow("Access-Datenbank") << 3 << "muster.mdb";
}

// Beruf is switched on, so that the file shows the boxes were read.
void HandlersTest::exportThroughWidgets() {
    QFETCH(int, format);
    QFETCH(QString, output);
    std::vector<std::string> opened;
    form_->setDocumentOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    messages_.answer = mb::AnswerYes; // "Excel-Datei jetzt öffnen ?"

    clickOption(format);
    clickFile("muster.ged");
    QCheckBox* beruf = form_->GEDCheck(6);
    QTest::mouseClick(beruf, Qt::LeftButton, {}, QPoint(4, beruf->height() / 2));
    QVERIFY(beruf->isChecked());
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
    QVERIFY(!form_->GEDButton(1)->isEnabled());
    QVERIFY(form_->GEDButton(2)->isEnabled());
    QVERIFY(!form_->hasEnded());
    const QString file = data(output);
    QVERIFY(QFileInfo::exists(file));

    if (format == 1) {
        QCOMPARE(messages_.shown.size(), 1u);
        QCOMPARE(messages_.shown[0].text, std::string("Excel-Datei jetzt öffnen ?"));
        QCOMPARE(opened, std::vector<std::string>{file.toStdString()});
        const QString script = "import sys, xlrd\n"
                               "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                               "print(s.nrows, 'Beruf' in s.row_values(0), s.cell_value(1, 0))\n";
        QCOMPARE(runProgram("/usr/bin/python3", {"-c", script, file}), QString("6 True I1"));
    } else if (format == 2) {
        QCOMPARE(messages_.shown.size(), 0u);
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(text.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].contains("#Beruf#"));
        QVERIFY(lines[1].contains("#Bäckermeister#"));
    } else {
        QCOMPARE(messages_.shown.size(), 0u);
        // An Access database, as mdbtools reads it: five rows, the first
        // one's Beruf written.
        const QStringList rows =
            runProgram("/usr/bin/mdb-export", {"-H", "-Q", "-d", "|", file, "Genealogie"})
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 5);
        QVERIFY2(rows[0].startsWith("1|I1|") && rows[0].contains("|Bäckermeister|"),
                 qPrintable(rows[0]));
    }
}

// The default text export is the file it always was; ticking "Eltern" and
// "Familien" adds the parents' columns and the families' file beside it.
void HandlersTest::familyBoxesThroughWidgets() {
    clickOption(2);
    clickFile("muster.ged");
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
    QFile before(QUARNEL_SAMPLES_DIR "/../tests/fixtures/defaults/familie.txt");
    QFile written(data("muster.txt"));
    QVERIFY(before.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), before.readAll());
    written.close();
    QVERIFY(!QFileInfo::exists(data("muster-Familien.txt")));

    for (int box : {11, 12}) {
        QCheckBox* check = form_->GEDCheck(box);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        QVERIFY(check->isChecked());
    }
    messages_.answer = mb::AnswerYes; // "Existierende Datei überschreiben ?"
    clickFile("muster.ged");
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);
    QCOMPARE(form_->GEDLabel(1)->text(),
             QString("Ausgabedatei : 5 Datensätze exportiert, 2 Familien"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].endsWith("#Family#Eltern#Vater#Mutter#"));
    QVERIFY(lines[3].endsWith("#F2#F1#I1#I2#"));
    QFile families(data("muster-Familien.txt"));
    QVERIFY(families.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(families.readAll()).count("\r\n"), 3);
}

QTEST_MAIN(HandlersTest)
#include "HandlersTest.moc"
