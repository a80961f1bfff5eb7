// The window as a person sees it, rendered under the offscreen platform and
// written to the build folder to be looked at: after the start
// (quarnel-window.png), after choosing familie.ged (quarnel-chosen.png) and
// after an export in each format (quarnel-export-txt.png, -mdb, -xls).

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/FileList.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void windowAfterStart();
    void windowThroughExports();
};

namespace {

// Grabs the window into the build folder and checks the file holds it.
void shoot(Form1& form, const QString& name) {
    const QImage image = form.grab().toImage();
    QCOMPARE(image.size(), form.size() * form.devicePixelRatio());
    const QString path = QString(QUARNEL_SCREENSHOT_DIR) + '/' + name;
    QFile::remove(path);
    QVERIFY(image.save(path));
    QCOMPARE(QImage(path).size(), image.size());
    qInfo("screenshot: %s", qPrintable(path));
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
}

} // namespace

void ScreenshotTest::windowAfterStart() {
    TestStore store;
    CurrentDirectory current;
    QDir dir(current.path());
    for (const char* name : {"Ahnen", "Briefe", "Fotos"})
        dir.mkdir(name);
    for (const char* name : {"familie.ged", "Mueller.GED", "zweig.ged", "notizen.txt"})
        writeFile(dir.filePath(name), {"0 HEAD", "0 TRLR"});

    Form1 form;
    QVERIFY(form.load());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    shoot(form, "quarnel-window.png");

    // A drawn window: the status text differs from the background.
    const QImage image = form.grab().toImage();
    const QRect label = form.GEDLabel(1)->geometry();
    bool drawn = false;
    for (int x = label.left(); x <= label.right() && !drawn; ++x)
        drawn = image.pixel(x, label.center().y()) != image.pixel(2, 2);
    QVERIFY(drawn);
}

void ScreenshotTest::windowThroughExports() {
    TestStore store;
    CurrentDirectory current;
    QVERIFY(
        QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", current.folder().filePath("familie.ged")));

    Form1 form;
    MessageScript messages;
    messages.attach(form);
    messages.answer = mb::AnswerNo; // "Excel-Datei jetzt öffnen ?"
    QVERIFY(form.load());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    const struct {
        int option;
        const char* extension;
    } formats[] = {{2, "txt"}, {3, "mdb"}, {1, "xls"}};
    for (const auto& format : formats) {
        click(form.GEDOption(format.option));
        FileList* files = form.GEDFile();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                          files->visualItemRect(files->item(0)).center());
        QCOMPARE(form.GEDText(1)->text(), QString("familie.") + format.extension);
        if (format.option == 2) shoot(form, "quarnel-chosen.png");
        QTest::mouseClick(form.GEDButton(1), Qt::LeftButton);
        QCOMPARE(form.GEDLabel(1)->text(), QString("Ausgabedatei : 5 Datensätze exportiert"));
        shoot(form, QString("quarnel-export-%1.png").arg(format.extension));
    }
}

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
