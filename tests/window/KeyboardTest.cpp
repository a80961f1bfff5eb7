// The window on the keyboard and after mistakes: Enter and Space on the
// focused button, the option groups, the focus after a run, every list
// showing its focus, a wrong output name that returns to the window, the
// fixed size, and the desktop's program for a workbook.

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/DesktopOpener.h"
#include "window/DirList.h"
#include "window/DriveList.h"
#include "window/FileList.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void enterAndSpacePressTheFocusedButton_data();
    void enterAndSpacePressTheFocusedButton();
    void enterElsewherePressesNoButton();
    void keyboardOnlyExportLeavesTheFocusOnTheFileList();
    void tabEntersOptionGroupOnItsSelectedOption();
    void arrowKeysChangeTheSelection();
    void listsShowTheirFocus_data();
    void listsShowTheirFocus();
    void wrongFolderReturnsToTheWindow();
    void windowHasAFixedSize();
    void desktopProgramForAWorkbook_data();
    void desktopProgramForAWorkbook();
    void noProgramForTheWorkbookIsSaid();

private:
    void activate();
    void clickFile(const QString& name);
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString data(const QString& name) const { return dataDir_ + '/' + name; }

    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
    std::unique_ptr<Form1> form_;
    MessageScript messages_;
    QString dataDir_;
};

void KeyboardTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    QDir(current_->path()).mkpath("Daten/Unterordner");
    QDir(current_->path()).mkpath("Leer");
    dataDir_ = current_->path() + "/Daten";
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", data("muster.ged")));
    writeFile(data("zweig.ged"), {"0 HEAD", "0 @I1@ INDI", "1 NAME Eva /Zweig/", "0 TRLR"});
    TestStore::setLastPath(dataDir_.toStdString());

    form_ = std::make_unique<Form1>();
    messages_ = {};
    messages_.attach(*form_);
    QVERIFY(form_->load());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    activate();
}

void KeyboardTest::cleanup() {
    form_.reset();
    current_.reset();
    store_.reset();
}

void KeyboardTest::activate() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void KeyboardTest::clickFile(const QString& name) {
    test::clickFile(*form_, name);
}

void KeyboardTest::enterAndSpacePressTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// "Exportieren" runs the export, "Ende" ends the program.
void KeyboardTest::enterAndSpacePressTheFocusedButton() {
    QFETCH(int, key);
    form_->GEDOption(2)->click();
    clickFile("muster.ged");
    form_->GEDButton(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->GEDButton(1), Qt::Key(key));
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
    QVERIFY(QFileInfo::exists(data("muster.txt")));
    QVERIFY(!form_->hasEnded());

    form_->GEDButton(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form_->GEDButton(2), Qt::Key(key));
    QVERIFY(form_->hasEnded());
}

// No button is the window's default: Enter in the name box or on a list
// exports nothing.
void KeyboardTest::enterElsewherePressesNoButton() {
    form_->GEDOption(2)->click();
    clickFile("muster.ged");
    QTest::keyClick(form_->GEDText(1), Qt::Key_Return);
    QTest::keyClick(form_->GEDDir(), Qt::Key_Enter);
    QVERIFY(!QFileInfo::exists(data("muster.txt")));
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei :"));
    QVERIFY(!form_->hasEnded());
}

// File list, Down to the first file, Tab to the name box and to
// "Exportieren", Enter: after the run the focus is back on the file list, so
// that Space or an arrow goes to the next file and no box is touched.
void KeyboardTest::keyboardOnlyExportLeavesTheFocusOnTheFileList() {
    form_->GEDOption(2)->click();
    form_->GEDFile()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(form_->GEDText(1)->text(), QString("muster.txt"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDText(1)));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDButton(1)));
    QTest::keyClick(focused(), Qt::Key_Enter);

    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDFile()));
    std::vector<bool> boxes;
    for (int i = 1; i <= 12; ++i)
        boxes.push_back(form_->GEDCheck(i)->isChecked());
    QTest::keyClick(focused(), Qt::Key_Space);
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(form_->GEDText(1)->text(), QString("zweig.txt"));
    QVERIFY(form_->GEDButton(1)->isEnabled());
    for (int i = 1; i <= 12; ++i)
        QCOMPARE(form_->GEDCheck(i)->isChecked(), boxes[i - 1]);
}

// Tab from the last field box enters "Exportformat" on "Excel-Datei", the
// selected option, and the next Tab leaves the group; Shift+Tab comes back
// to the selected option.
void KeyboardTest::tabEntersOptionGroupOnItsSelectedOption() {
    form_->GEDCheck(7)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDOption(1)));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDOption2(1)));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDOption(1)));

    form_->GEDOption(3)->click();
    form_->GEDCheck(7)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDOption(3)));
}

// Down and Right select the option below, Up and Left the one above,
// wrapping round; each runs the option's Click (the name box follows). In
// the import group the disabled option is passed over.
void KeyboardTest::arrowKeysChangeTheSelection() {
    clickFile("muster.ged");
    form_->GEDOption(1)->setFocus(Qt::TabFocusReason);
    const std::vector<std::pair<Qt::Key, int>> steps{
        {Qt::Key_Down, 2}, {Qt::Key_Right, 3}, {Qt::Key_Down, 4}, {Qt::Key_Down, 5},
        {Qt::Key_Down, 1}, {Qt::Key_Up, 5},    {Qt::Key_Left, 4}, {Qt::Key_Up, 3},
        {Qt::Key_Left, 2}};
    const char* extensions[] = {"xls", "txt", "mdb", "xlsx", "csv"};
    for (const auto& [key, option] : steps) {
        QTest::keyClick(focused(), key);
        QVERIFY(form_->GEDOption(option)->isChecked());
        QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDOption(option)));
        QCOMPARE(form_->GEDText(1)->text(), QString("muster.") + extensions[option - 1]);
    }
    QVERIFY(form_->GEDCheck(9)->isEnabled()); // "Text-Datei" enables the notes

    form_->GEDOption2(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Down);
    QVERIFY(form_->GEDOption2(1)->isChecked());
    QVERIFY(!form_->Option1()->isChecked());
    QCOMPARE(focused(), static_cast<QWidget*>(form_->GEDOption2(1)));
}

void KeyboardTest::listsShowTheirFocus_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Laufwerke") << "GEDDrive"
                               << "Daten";
    QTest::newRow("Verzeichnisse") << "GEDDir"
                                   << "Daten";
    QTest::newRow("Dateien, keine gewählt") << "GEDFile"
                                            << "Daten";
    QTest::newRow("Dateien, leerer Ordner") << "GEDFile"
                                            << "Leer";
}

// Tabbing into a list changes how it looks (its focus mark); a list with
// entries marks one of them as current without choosing a file.
void KeyboardTest::listsShowTheirFocus() {
    QFETCH(QString, list);
    QFETCH(QString, folder);
    form_->GEDDir()->setPath(current_->path() + '/' + folder);
    auto* widget = form_->findChild<QWidget*>(list);
    QVERIFY(widget);
    form_->GEDText(1)->setFocus(Qt::TabFocusReason);
    // Where a list has a current entry, its focus mark is on that entry.
    auto* view = qobject_cast<QListWidget*>(widget);
    QRect area = widget->rect();
    if (view && view->count() > 0 && view->currentIndex().isValid())
        area = view->visualRect(view->currentIndex()).translated(view->viewport()->pos());
    const QImage before = widget->grab(area).toImage();

    QWidget* previous = widget->previousInFocusChain();
    while (!(previous->focusPolicy() & Qt::TabFocus) || !previous->isEnabled())
        previous = previous->previousInFocusChain();
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(previous, Qt::Key_Tab);
    QCOMPARE(focused(), widget);
    if (view && view->count() > 0) {
        QVERIFY(view->currentIndex().isValid());
        area = view->visualRect(view->currentIndex()).translated(view->viewport()->pos());
    }
    const QImage after = widget->grab(area).toImage();
    QVERIFY(before != after);
    if (view && view->currentItem() && view->currentItem()->isSelected()) {
        // On a selected entry the mark must stand out from the selection:
        // dots in the colour of selected text along its top edge.
        const QRgb dots = view->palette().color(QPalette::HighlightedText).rgb();
        auto dotsOnTop = [&](const QImage& image) {
            int count = 0;
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, 0) == dots;
            return count;
        };
        QVERIFY2(dotsOnTop(after) > dotsOnTop(before) + 5,
                 qPrintable(QString("%1 %2").arg(dotsOnTop(before)).arg(dotsOnTop(after))));
    }
    QCOMPARE(form_->GEDFile()->fileName(), QString());
    QVERIFY(!form_->GEDButton(1)->isEnabled());
}

// A mistyped folder: the message of error 76, and the window stays, with the
// name ready to be typed over; the corrected name then exports.
void KeyboardTest::wrongFolderReturnsToTheWindow() {
    form_->GEDOption(2)->click();
    clickFile("muster.ged");
    QLineEdit* name = form_->GEDText(1);
    name->setFocus(Qt::MouseFocusReason);
    name->selectAll();
    QTest::keyClicks(name, "gibtsnicht/neu.txt");
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(messages_.shown.size(), 1u);
    QCOMPARE(messages_.shown[0].text,
             "Fehler Nummer 76 in Modul Export_Text Pfad nicht gefunden („" +
                 form_->ExportFilePath + "“)");
    QCOMPARE(messages_.shown[0].buttons, mb::Critical);
    QVERIFY(!form_->hasEnded());
    QVERIFY(form_->isVisible());
    QCOMPARE(focused(), static_cast<QWidget*>(name));
    QCOMPARE(name->selectedText(), QString("gibtsnicht/neu.txt"));
    QVERIFY(form_->GEDButton(1)->isEnabled());
    QVERIFY(form_->GEDButton(2)->isEnabled());
    QVERIFY(!QFileInfo::exists(data("gibtsnicht")));
    QCOMPARE(QDir(dataDir_).entryList(QDir::Files), QStringList({"muster.ged", "zweig.ged"}));

    QTest::keyClicks(name, "neu.txt");
    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
    QVERIFY(QFileInfo::exists(data("neu.txt")));
}

// Neither the window manager nor the user can give the window another size:
// no maximise button, and the smallest and largest size are the designed one
// (what a real window manager makes of it: tests/window/fixed_size_check).
void KeyboardTest::windowHasAFixedSize() {
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form_->minimumSize(), form_->size());
    QCOMPARE(form_->maximumSize(), form_->size());
}

namespace {

// The freedesktop.org folders of one test, each below a temporary folder.
class DesktopFolders {
public:
    DesktopFolders() {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                 "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"})
            saved_.append({name, qgetenv(name)});
        qputenv("XDG_DATA_HOME", path("home-data").toUtf8());
        qputenv("XDG_DATA_DIRS", path("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("home-config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("config").toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "Test");
    }
    ~DesktopFolders() {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QString path(const QString& below) const { return dir_.path() + '/' + below; }
    void write(const QString& below, const QStringList& lines) const {
        QDir().mkpath(QFileInfo(path(below)).path());
        writeFile(path(below), lines);
    }

private:
    QTemporaryDir dir_;
    QList<QPair<const char*, QByteArray>> saved_;
};

QStringList application(const QString& mimeTypes, bool hidden = false) {
    QStringList lines{"[Desktop Entry]", "Type=Application", "Name=Tabelle", "Exec=tabelle %f"};
    if (!mimeTypes.isEmpty()) lines << "MimeType=" + mimeTypes;
    if (hidden) lines << "Hidden=true";
    return lines;
}

} // namespace

void KeyboardTest::desktopProgramForAWorkbook_data() {
    QTest::addColumn<QString>("found");
    QTest::addColumn<int>("setup");
    QTest::newRow("nichts installiert") << "" << 0;
    QTest::newRow("Programm nennt den Typ") << "calc.desktop" << 1;
    QTest::newRow("Programm in Unterordner") << "office-calc.desktop" << 2;
    QTest::newRow("Vorgabe in mimeapps.list") << "tabelle.desktop" << 3;
    QTest::newRow("Vorgabe nicht installiert") << "" << 4;
    QTest::newRow("Zuordnung entfernt") << "" << 5;
    QTest::newRow("Programm versteckt") << "" << 6;
    QTest::newRow("nur für Texte") << "" << 7;
}

void KeyboardTest::desktopProgramForAWorkbook() {
    QFETCH(QString, found);
    QFETCH(int, setup);
    DesktopFolders xdg;
    const QString excel = "application/vnd.ms-excel;";
    switch (setup) {
    case 1:
        xdg.write("data/applications/calc.desktop", application(excel));
        break;
    case 2:
        xdg.write("data/applications/office/calc.desktop", application(excel));
        break;
    case 3:
        xdg.write("data/applications/tabelle.desktop", application(""));
        xdg.write("home-config/mimeapps.list",
                  {"[Default Applications]", "application/vnd.ms-excel=tabelle.desktop"});
        break;
    case 4:
        xdg.write("home-config/mimeapps.list",
                  {"[Default Applications]", "application/vnd.ms-excel=weg.desktop"});
        break;
    case 5:
        xdg.write("data/applications/calc.desktop", application(excel));
        xdg.write("home-config/test-mimeapps.list",
                  {"[Removed Associations]", "application/vnd.ms-excel=calc.desktop"});
        break;
    case 6:
        xdg.write("home-data/applications/calc.desktop", application(excel, true));
        break;
    case 7:
        xdg.write("data/applications/text.desktop", application("text/plain;"));
        break;
    }
    QCOMPARE(desktopProgramFor(current_->path() + "/familie.xls"), found);
}

// The window's own opener on a desktop without any program for workbooks:
// nothing is started, and the user is told.
void KeyboardTest::noProgramForTheWorkbookIsSaid() {
    DesktopFolders xdg;
    QVERIFY(!openWithDesktop(current_->path() + "/familie.xls"));
    form_->openDocument((current_->path() + "/familie.xls").toStdString());
    QCOMPARE(messages_.shown.size(), 1u);
    QCOMPARE(messages_.shown[0].text, "Kein Programm zum Öffnen von Excel-Dateien gefunden. („" +
                                          (current_->path() + "/familie.xls").toStdString() + "“)");
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
