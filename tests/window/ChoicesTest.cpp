// The format and the field boxes kept between runs of the program: stored
// beside LastPath when an export starts, restored at the next start; a box
// the format cannot write is disabled while it is chosen and gets its state
// back with another format.

#include "WindowTestSupport.h"
#include "settings/StoredChoices.h"
#include "window/ApplicationSetup.h"
#include "window/FileList.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;
using namespace quarnel::settings;

namespace {

void clickBox(Form1& form, int box) {
    QCheckBox* check = form.GEDCheck(box);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
}

// Runs a script of clicks: "f2" the format GEDOption(2), "b9" the box
// GEDCheck(9), "x" an export of the sample.
void play(Form1& form, const QString& script) {
    for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
        const int n = step.mid(1).toInt();
        if (step[0] == 'f') clickOption(form, n);
        if (step[0] == 'b') clickBox(form, n);
        if (step[0] != 'x') continue;
        clickFile(form, "muster.ged");
        QTest::mouseClick(form.GEDButton(1), Qt::LeftButton);
        QVERIFY(form.GEDLabel(1)->text().endsWith("Datensätze exportiert"));
    }
}

// The boxes as the window shows them: "1 2 3 4 5 8", disabled ones in
// brackets, "[9]".
QString boxes(Form1& form) {
    QStringList shown;
    for (int box = 1; box <= FieldSelection::BoxCount; ++box) {
        QCheckBox* check = form.GEDCheck(box);
        if (!check->isEnabled() && box > 2)
            shown << QString("[%1]").arg(box);
        else if (check->isChecked())
            shown << QString::number(box);
    }
    return shown.join(' ');
}

int chosenFormat(Form1& form) {
    for (int i = 1; i <= 3; ++i)
        if (form.GEDOption(i)->isChecked()) return i;
    return 0;
}

} // namespace

class ChoicesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void keptFromOneStartToTheNext_data();
    void keptFromOneStartToTheNext();

private:
    std::unique_ptr<Form1> startWindow();

    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
};

void ChoicesTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", current_->path() + "/muster.ged"));
}

void ChoicesTest::cleanup() {
    current_.reset();
    store_.reset();
}

std::unique_ptr<Form1> ChoicesTest::startWindow() {
    auto form = std::make_unique<Form1>();
    form->setMessageBoxAnswerer([](const MessageRequest&) { return mb::AnswerNo; });
    form->setDocumentOpener([](const std::string&) { return true; });
    if (!form->load()) return nullptr;
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
}

void ChoicesTest::keptFromOneStartToTheNext_data() {
    QTest::addColumn<QStringList>("settings"); // values written before the first start
    QTest::addColumn<QString>("first");        // the clicks of the first run
    QTest::addColumn<int>("format");           // chosen at the second start
    QTest::addColumn<QString>("boxes");        // shown at the second start
    QTest::addColumn<QString>("storedFormat");
    QTest::addColumn<QString>("afterTextFormat"); // the boxes once "Text-Datei" is chosen

    const QString defaults = "1 2 3 4 5 8 [9] [10]";
    QTest::newRow("a settings file from before: only LastPath")
        << QStringList{} << "" << 1 << defaults << "<none>"
        << "1 2 3 4 5 8";
    QTest::newRow("values this program does not know")
        << QStringList{"ExportFormat=abc", "Field3=text", "Field6=zwei"} << "" << 1 << defaults
        << "abc"
        << "1 2 3 4 5 8";
    QTest::newRow("boxes chosen but no export: not stored")
        << QStringList{} << "f2 b6 b9" << 1 << defaults << "<none>"
        << "1 2 3 4 5 8";
    QTest::newRow("Text-Datei with Beruf and notes")
        << QStringList{} << "f2 b6 b9 x" << 2 << "1 2 3 4 5 6 8 9"
        << "txt"
        << "1 2 3 4 5 6 8 9";
    QTest::newRow("Access-Datenbank with sources, without Taufe and Familien-Index")
        << QStringList{} << "f3 b10 b4 b8 x" << 3 << "1 2 3 5 10"
        << "mdb"
        << "1 2 3 5 10";
    QTest::newRow("Excel-Datei keeps the notes chosen under Text-Datei")
        << QStringList{} << "f2 b9 f1 b7 x" << 1 << "1 2 3 4 5 7 8 [9] [10]"
        << "xls"
        << "1 2 3 4 5 7 8 9";
    QTest::newRow("a box cleared under one format stays cleared")
        << QStringList{} << "f3 b3 f1 f2 x" << 2 << "1 2 4 5 8"
        << "txt"
        << "1 2 4 5 8";
}

void ChoicesTest::keptFromOneStartToTheNext() {
    QFETCH(QStringList, settings);
    QFETCH(QString, first);
    QFETCH(int, format);
    QFETCH(QString, boxes);
    QFETCH(QString, storedFormat);
    QFETCH(QString, afterTextFormat);

    TestStore::setLastPath(current_->path().toStdString());
    for (const QString& setting : settings) {
        const QStringList pair = setting.split('=');
        storeSetting(pair[0].toStdString(), pair[1].toStdString(), REG_SZ);
    }
    {
        std::unique_ptr<Form1> form = startWindow();
        QVERIFY(form);
        QCOMPARE(::boxes(*form), QString("1 2 3 4 5 8 [9] [10]"));
        play(*form, first);
    }
    QCOMPARE(QString::fromStdString(storedText(ExportFormatValue).value_or("<none>")),
             storedFormat);

    std::unique_ptr<Form1> form = startWindow();
    QVERIFY(form);
    QCOMPARE(chosenFormat(*form), format);
    QCOMPARE(QString::fromStdString(form->ExportExtension),
             QString("xls txt mdb").split(' ')[format - 1]);
    QCOMPARE(::boxes(*form), boxes);
    // What an export would write is what the boxes show.
    for (int box = 1; box <= FieldSelection::BoxCount; ++box)
        QCOMPARE(form->checkedBoxes().has(box), form->GEDCheck(box)->isChecked());
    clickOption(*form, 2);
    QCOMPARE(::boxes(*form), afterTextFormat);
}

QTEST_MAIN(ChoicesTest)
#include "ChoicesTest.moc"
