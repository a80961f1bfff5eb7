// The window as the host of an export: status line and its repaints, buttons,
// boxes, message boxes, the window closed to input while an export runs, and
// the text export started from the window.

#include "WindowTestSupport.h"
#include "export/TextExport.h"
#include "window/ApplicationSetup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;
using namespace std::chrono_literals;

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A click on the box itself: the caption's empty rest does not react.
void clickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class ExportHostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void statusIsPaintedAtOnce();
    void progressTextsComeAtMostOncePerInterval();
    void windowTakesNoInputDuringExport();
    void windowCannotBeClosedDuringExport();
    void hostOperationsReachTheControls();
    void messageBoxesGoThroughOneFunction();
    void messageBoxButtonsAreGerman_data();
    void messageBoxButtonsAreGerman();
    void modalMessageBoxReturnsAnswer();
    void endProgramUnloadsWindow();
    void textExportRunsFromWindow();
    void wrongExtensionExportsNothing();

private:
    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
    std::unique_ptr<Form1> form_;
    MessageScript messages_;
    std::chrono::steady_clock::time_point now_{};
};

void ExportHostTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    form_ = std::make_unique<Form1>();
    messages_ = {};
    messages_.attach(*form_);
    now_ = std::chrono::steady_clock::time_point(1h);
    form_->setClock([this] { return now_; });
    QVERIFY(form_->load());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void ExportHostTest::cleanup() {
    form_.reset();
    current_.reset();
    store_.reset();
}

void ExportHostTest::statusIsPaintedAtOnce() {
    PaintCounter paints(form_->GEDLabel(1));
    form_->setStatus("Ausgabedatei : 12 Datensätze exportiert");
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 12 Datensätze exportiert"));
    QVERIFY(paints.count >= 1);
    // The label sizes itself to its text.
    QCOMPARE(form_->GEDLabel(1)->width(), form_->GEDLabel(1)->sizeHint().width());
}

// The run hands the window a progress text at most about 30 times a second
// of the window's clock, here one millisecond for every record: 2000
// individuals give about 60 texts, not 2000, and the completion text last.
void ExportHostTest::progressTextsComeAtMostOncePerInterval() {
    QStringList ged{"0 HEAD"};
    for (int i = 1; i <= 2000; ++i)
        ged << QString("0 @I%1@ INDI").arg(i) << QString("1 NAME Anna /Name%1/").arg(i);
    const QString in = current_->folder().filePath("viele.ged");
    writeFile(in, ged);
    form_->GEDFilePath = in.toStdString();
    form_->ExportFilePath = current_->folder().filePath("viele.txt").toStdString();
    form_->ExportExtension = "txt";
    form_->GEDOption(2)->setChecked(true);
    form_->setExportEnabled(true);
    QStringList shown;
    form_->setClock([&] {
        if (form_->isExporting()) shown << form_->GEDLabel(1)->text();
        return now_ += 1ms;
    });

    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 2.000 Datensätze exportiert"));
    shown.removeDuplicates();
    QVERIFY2(shown.size() >= 40 && shown.size() <= 70, qPrintable(QString::number(shown.size())));
    QCOMPARE(shown[1], QString("Ausgabedatei : Exportiere Datensatz Nummer 1"));
}

// Keys, clicks and posted input meant for the window while an export runs are
// dropped; message boxes still answer; afterwards the window takes input again.
void ExportHostTest::windowTakesNoInputDuringExport() {
    QLineEdit* name = form_->GEDText(1);
    QCheckBox* beruf = form_->GEDCheck(6);
    QVERIFY(!beruf->isChecked());
    int answer = 0;
    form_->runExporter([&](ExportHost& host, const ExportPaths&) {
        QVERIFY(form_->isExporting());
        QTest::keyClicks(name, "abc");
        clickBox(beruf);
        QCoreApplication::postEvent(name, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, {}, "x"));
        answer = host.messageBox("Existierende Datei überschreiben ?", mb::YesNo, "Quarnel");
        host.setProgress("Ausgabedatei : Exportiere Datensatz Nummer 1"); // lets events through
    });
    QVERIFY(!form_->isExporting());
    QCOMPARE(answer, mb::AnswerOK); // the script's answer
    QCOMPARE(name->text(), QString());
    QVERIFY(!beruf->isChecked());

    QTest::keyClicks(name, "abc");
    clickBox(beruf);
    QCOMPARE(name->text(), QString("abc"));
    QVERIFY(beruf->isChecked());
}

void ExportHostTest::windowCannotBeClosedDuringExport() {
    bool closed = true;
    form_->runExporter([&](ExportHost&, const ExportPaths&) { closed = form_->close(); });
    QVERIFY(!closed);
    QVERIFY(form_->isVisible());
    QVERIFY(!form_->hasEnded());
}

void ExportHostTest::hostOperationsReachTheControls() {
    ExportHost& host = *form_;
    host.setExportEnabled(true);
    QVERIFY(form_->GEDButton(1)->isEnabled());
    host.setEndEnabled(false);
    QVERIFY(!form_->GEDButton(2)->isEnabled());
    host.setExportEnabled(false);
    host.setEndEnabled(true);
    QVERIFY(!form_->GEDButton(1)->isEnabled());
    QVERIFY(form_->GEDButton(2)->isEnabled());

    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    host.focusNameBox();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->GEDText(1)));

    clickBox(form_->GEDCheck(6));
    clickBox(form_->GEDCheck(8));
    QVERIFY(host.isChecked(6));
    QVERIFY(!host.isChecked(8));
    QVERIFY(!host.isChecked(0));
    QVERIFY(!host.isChecked(11));

    std::vector<std::string> opened;
    bool programFound = true;
    form_->setDocumentOpener([&](const std::string& path) {
        opened.push_back(path);
        return programFound;
    });
    host.openDocument("/tmp/familie.xls");
    QCOMPARE(opened, std::vector<std::string>{"/tmp/familie.xls"});
    QCOMPARE(messages_.shown.size(), 0u);
    // Without a program for workbooks the user is told so.
    programFound = false;
    host.openDocument("/tmp/familie.xls");
    QCOMPARE(messages_.shown.size(), 1u);
    QCOMPARE(
        messages_.shown[0].text,
        std::string("Kein Programm zum Öffnen von Excel-Dateien gefunden. („/tmp/familie.xls“)"));
    QCOMPARE(messages_.shown[0].buttons, mb::Exclamation);
    QCOMPARE(messages_.shown[0].title, std::string("Quarnel"));
}

void ExportHostTest::messageBoxesGoThroughOneFunction() {
    messages_.answer = mb::AnswerNo;
    QCOMPARE(form_->messageBox("Existierende Datei überschreiben ?", mb::YesNo, ""), mb::AnswerNo);
    QCOMPARE(messages_.shown.size(), 1u);
    QCOMPARE(messages_.shown[0].text, std::string("Existierende Datei überschreiben ?"));
    QCOMPARE(messages_.shown[0].buttons, mb::YesNo);
    QCOMPARE(messages_.shown[0].title, std::string("Quarnel")); // the application title
}

void ExportHostTest::messageBoxButtonsAreGerman_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("icon");
    QTest::newRow("0 OK") << 0 << QStringList{"OK"} << int(QMessageBox::NoIcon);
    QTest::newRow("1 OK, Abbrechen")
        << 1 << QStringList{"OK", "Abbrechen"} << int(QMessageBox::NoIcon);
    QTest::newRow("4 Ja, Nein") << 4 << QStringList{"Ja", "Nein"} << int(QMessageBox::NoIcon);
    QTest::newRow("16 OK, critical") << 16 << QStringList{"OK"} << int(QMessageBox::Critical);
    QTest::newRow("48 OK, exclamation") << 48 << QStringList{"OK"} << int(QMessageBox::Warning);
}

void ExportHostTest::messageBoxButtonsAreGerman() {
    QFETCH(int, code);
    QFETCH(QStringList, buttons);
    QFETCH(int, icon);
    auto box = makeMessageBox(form_.get(), {"Text", code, ""});
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text().remove('&');
    texts.sort();
    buttons.sort();
    QCOMPARE(texts, buttons);
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(box->windowTitle(), QString("Quarnel"));
    QCOMPARE(box->text(), QString("Text"));
    // The first button is the default one.
    QCOMPARE(box->defaultButton()->text().remove('&'), code == 4 ? QString("Ja") : QString("OK"));
}

// The real modal box, answered by a mouse click on "Nein" once it is up, and
// asked during an export: the box takes the input the window does not.
void ExportHostTest::modalMessageBoxReturnsAnswer() {
    form_->setMessageBoxAnswerer(nullptr);
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        title = box->windowTitle();
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        // A click that did not arrive must fail the test, not hang it.
        if (box->isVisible()) box->button(QMessageBox::Yes)->click();
    });
    int answer = 0;
    form_->runExporter([&](ExportHost& host, const ExportPaths&) {
        answer = host.messageBox("Frage ?", mb::YesNo, "Titel");
    });
    QCOMPARE(answer, mb::AnswerNo);
    QCOMPARE(title, QString("Titel"));
}

void ExportHostTest::endProgramUnloadsWindow() {
    QTest::mouseClick(form_->GEDButton(2), Qt::LeftButton);
    QVERIFY(form_->hasEnded());
    QVERIFY(!form_->isVisible());
}

void ExportHostTest::textExportRunsFromWindow() {
    const QString out = current_->folder().filePath("familie.txt");
    form_->GEDFilePath = QUARNEL_SAMPLES_DIR "/familie.ged";
    form_->ExportFilePath = out.toStdString();
    form_->ExportExtension = "txt";
    form_->GEDOption(2)->setChecked(true);
    form_->setExportEnabled(true);

    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(messages_.shown.size(), 0u);
    const QStringList lines = readLines(out);
    QCOMPARE(lines.size(), 6); // header and five individuals
    QVERIFY(lines[0].startsWith("Index#Nachname#Vorname#"));
    QVERIFY(lines[1].startsWith("I1#Müller#Johann Georg#"));
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
    QVERIFY(!form_->GEDButton(1)->isEnabled());
    QVERIFY(form_->GEDButton(2)->isEnabled());
}

void ExportHostTest::wrongExtensionExportsNothing() {
    const QString out = current_->folder().filePath("ergebnis.csv");
    form_->GEDFilePath = QUARNEL_SAMPLES_DIR "/familie.ged";
    form_->ExportFilePath = out.toStdString();
    form_->ExportExtension = "txt";
    form_->GEDOption(2)->setChecked(true);
    form_->setExportEnabled(true);

    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(messages_.shown.size(), 1u);
    QCOMPARE(messages_.shown[0].text, "Falscher Dateiname ! Die Endung für Text-Datei ist .txt („" +
                                          out.toStdString() + "“)");
    QCOMPARE(messages_.shown[0].buttons, mb::OK);
    QCOMPARE(messages_.shown[0].title, std::string("Quarnel"));
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_MAIN(ExportHostTest)
#include "ExportHostTest.moc"
