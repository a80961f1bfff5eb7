// The window as a person sees it, rendered under the offscreen platform and
// written to the build folder (quarnel-window.png) to be looked at.

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace quarnel::window;
using namespace quarnel::window::test;

class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void windowAfterStart();
};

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

    const QImage image = form.grab().toImage();
    QCOMPARE(image.size(), form.size() * form.devicePixelRatio());
    const QString path = QString(QUARNEL_SCREENSHOT_DIR) + "/quarnel-window.png";
    QFile::remove(path);
    QVERIFY(image.save(path));
    qInfo("screenshot: %s", qPrintable(path));

    // A drawn window: the background and the text of the controls differ.
    const QImage saved(path);
    QCOMPARE(saved.size(), image.size());
    const QPoint label = form.GEDLabel(1)->geometry().center();
    QVERIFY(saved.pixel(QPoint(2, 2)) != saved.pixel(form.GEDText(1)->geometry().center()) ||
            saved.pixel(label) != saved.pixel(QPoint(2, 2)));
}

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
