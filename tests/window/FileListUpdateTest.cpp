// The file list keeps up with the folder: read again when the window becomes
// active and after each export, the selection kept while its file is there;
// a GED file dropped on the window is chosen as `quarnel FILE.ged` chooses it,
// anything else is refused with one line in the status text.

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/DirList.h"
#include "window/FileList.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

namespace {

QStringList listed(FileList* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

class FileListUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void readAgainWhenTheWindowBecomesActive();
    void readAgainAfterAnExport();
    void drop_data();
    void drop();

private:
    void activateAnotherWindowAndBack();
    void select(const QString& name);
    QString path(const QString& name) const { return current_->path() + '/' + name; }

    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
    std::unique_ptr<Form1> form_;
    MessageScript messages_;
};

void FileListUpdateTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", path("muster.ged")));
    QDir(current_->path()).mkpath("anderswo/ordner.ged");
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", path("anderswo/Zweig.GED")));
    writeFile(path("anderswo/brief.txt"), {"Liebe Tante Erna,"});
    writeFile(path("anderswo/.versteckt.ged"), {"0 HEAD"});
    form_ = std::make_unique<Form1>();
    messages_ = {};
    messages_.attach(*form_);
    QVERIFY(form_->load());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void FileListUpdateTest::cleanup() {
    form_.reset();
    current_.reset();
    store_.reset();
}

void FileListUpdateTest::activateAnotherWindowAndBack() {
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!form_->isActiveWindow());
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void FileListUpdateTest::select(const QString& name) {
    clickFile(*form_, name);
    QCOMPARE(form_->GEDFile()->fileName(), name);
}

void FileListUpdateTest::readAgainWhenTheWindowBecomesActive() {
    FileList* list = form_->GEDFile();
    select("muster.ged");
    QCOMPARE(listed(list), QStringList{"muster.ged"});

    // Saved by another program while the window is open.
    writeFile(path("neu.ged"), {"0 HEAD", "0 TRLR"});
    QCOMPARE(listed(list), QStringList{"muster.ged"});
    activateAnotherWindowAndBack();
    QCOMPARE(listed(list), (QStringList{"muster.ged", "neu.ged"}));
    QCOMPARE(list->fileName(), QString("muster.ged"));
    QVERIFY(form_->GEDButton(1)->isEnabled());

    // The selected file removed: nothing selected, and "Exportieren" waits.
    QVERIFY(QFile::remove(path("muster.ged")));
    activateAnotherWindowAndBack();
    QCOMPARE(listed(list), QStringList{"neu.ged"});
    QCOMPARE(list->fileName(), QString());
    QVERIFY(!form_->GEDButton(1)->isEnabled());
}

void FileListUpdateTest::readAgainAfterAnExport() {
    form_->GEDOption(2)->click();
    select("muster.ged");
    form_->runExporter([&](ExportHost&, const ExportPaths&) {
        writeFile(path("waehrenddessen.ged"), {"0 HEAD", "0 TRLR"});
    });
    QCOMPARE(listed(form_->GEDFile()), (QStringList{"muster.ged", "waehrenddessen.ged"}));
    QCOMPARE(form_->GEDFile()->fileName(), QString("muster.ged"));
}

void FileListUpdateTest::drop_data() {
    QTest::addColumn<QStringList>("dropped"); // below the current folder
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("status");

    const QString refused = "Nur eine GED-Datei (.ged) lässt sich hier ablegen";
    QTest::newRow("a .ged in another folder")
        << QStringList{"anderswo/Zweig.GED"} << true << "Ausgabedatei :";
    QTest::newRow("a folder") << QStringList{"anderswo/ordner.ged"} << false
                              << refused + " („{anderswo/ordner.ged}“)";
    QTest::newRow("a .txt") << QStringList{"anderswo/brief.txt"} << false
                            << refused + " („{anderswo/brief.txt}“)";
    QTest::newRow("a hidden .ged") << QStringList{"anderswo/.versteckt.ged"} << false
                                   << refused + " („{anderswo/.versteckt.ged}“)";
    QTest::newRow("two .ged files") << QStringList{"anderswo/Zweig.GED", "muster.ged"} << false
                                    << refused + ", nicht 2 auf einmal";
}

// Dropped on the name box as on any other place of the window.
void FileListUpdateTest::drop() {
    QFETCH(QStringList, dropped);
    QFETCH(bool, chosen);
    QFETCH(QString, status);
    form_->GEDOption(2)->click();
    select("muster.ged");
    const std::string lastPathBefore = TestStore::lastPath();

    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& name : dropped)
        urls << QUrl::fromLocalFile(path(name));
    mime.setUrls(urls);
    for (QWidget* target :
         {static_cast<QWidget*>(form_.get()), static_cast<QWidget*>(form_->GEDText(1))}) {
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());

        for (const QString& name : dropped)
            status.replace('{' + name + '}', path(name));
        QCOMPARE(form_->GEDLabel(1)->text(), status);
        if (chosen) {
            // As the start with `quarnel anderswo/Zweig.GED`: its folder open,
            // the file selected, the names derived and the folder stored.
            QCOMPARE(form_->GEDDir()->path(), path("anderswo"));
            QCOMPARE(form_->GEDFile()->fileName(), QString("Zweig.GED"));
            QCOMPARE(QString::fromStdString(form_->GEDFilePath), path("anderswo/Zweig.GED"));
            QCOMPARE(form_->GEDText(1)->text(), QString("Zweig.txt"));
            QCOMPARE(TestStore::lastPath(), path("anderswo").toStdString() + '\0');
            QVERIFY(form_->GEDButton(1)->isEnabled());
        } else {
            QCOMPARE(form_->GEDDir()->path(), current_->path());
            QCOMPARE(form_->GEDFile()->fileName(), QString("muster.ged"));
            QCOMPARE(form_->GEDText(1)->text(), QString("muster.txt"));
            QCOMPARE(TestStore::lastPath(), lastPathBefore);
        }
        QCOMPARE(messages_.shown.size(), 0u);
    }
}

QTEST_MAIN(FileListUpdateTest)
#include "FileListUpdateTest.moc"
