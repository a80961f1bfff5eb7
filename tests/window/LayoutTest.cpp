// The loaded window as designed: captions, places and sizes, the initial
// states, the tab order, the focus, the window's settings, font and icon.

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/DriveList.h"
#include "window/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>
#include <memory>
#include <set>

using namespace quarnel;
using namespace quarnel::window;
using namespace quarnel::window::test;

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void twipsToPixels_data();
    void twipsToPixels();
    void insideArea();
    void captions_data();
    void captions();
    void geometry_data();
    void geometry();
    void captionsFit_data();
    void captionsFit();
    void checkBoxStates_data();
    void checkBoxStates();
    void initialStates();
    void tabOrder();
    void focusStartsOnDriveList();
    void windowSettings();
    void iconHasTwoSizesOfAtMostSixteenColours();

private:
    QWidget* control(const QString& name) const;

    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
    std::unique_ptr<Form1> form_;
};

void LayoutTest::initTestCase() {
    setUpApplication(*qApp);
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    form_ = std::make_unique<Form1>();
    QVERIFY(form_->load());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void LayoutTest::cleanupTestCase() {
    form_.reset();
    current_.reset();
    store_.reset();
}

QWidget* LayoutTest::control(const QString& name) const {
    if (name == "Form1") return form_.get();
    return form_->findChild<QWidget*>(name);
}

// At 96 dpi a pixel is 15 twips; other resolutions scale.
void LayoutTest::twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one pixel") << 15 << 96.0 << 1;
    QTest::newRow("drive list left, rounds up") << 504 << 96.0 << 34;
    QTest::newRow("drive list height, rounds down") << 288 << 96.0 << 19;
    QTest::newRow("window width") << 7350 << 96.0 << 490;
    QTest::newRow("window width at 120 dpi") << 7350 << 120.0 << 613;
    QTest::newRow("one inch at 144 dpi") << 1440 << 144.0 << 144;
}

void LayoutTest::twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(window::twipsToPixels(twips, dpi), pixels);
}

void LayoutTest::insideArea() {
    QCOMPARE(form_->logicalDpiX(), 96);
    QCOMPARE(form_->size(), QSize(490, 421)); // 7350 x 6315 twips
}

void LayoutTest::captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Form1") << "Form1"
                           << "Export von GED-Dateien";
    QTest::newRow("GEDLabel(1)") << "GEDLabel(1)"
                                 << "Ausgabedatei : ";
    QTest::newRow("GEDFrame(1)") << "GEDFrame(1)"
                                 << "zu exportierende Felder : ";
    QTest::newRow("GEDFrame(2)") << "GEDFrame(2)"
                                 << "Exportformat : ";
    QTest::newRow("GEDFrame(3)") << "GEDFrame(3)"
                                 << "Importformat";
    QTest::newRow("GEDOption(1)") << "GEDOption(1)"
                                  << "Excel-Datei";
    QTest::newRow("GEDOption(2)") << "GEDOption(2)"
                                  << "Text-Datei";
    QTest::newRow("GEDOption(3)") << "GEDOption(3)"
                                  << "Access-Datenbank";
    QTest::newRow("GEDOption(4)") << "GEDOption(4)"
                                  << "Excel-Arbeitsmappe (xlsx)";
    QTest::newRow("GEDOption(5)") << "GEDOption(5)"
                                  << "CSV-Datei";
    QTest::newRow("GEDOption2(1)") << "GEDOption2(1)"
                                   << "GED-Format";
    QTest::newRow("Option1") << "Option1"
                             << "";
    QTest::newRow("GEDButton(1)") << "GEDButton(1)"
                                  << "Exportieren";
    QTest::newRow("GEDButton(2)") << "GEDButton(2)"
                                  << "Ende";
    QTest::newRow("GEDCheck(1)") << "GEDCheck(1)"
                                 << "GED-Index";
    QTest::newRow("GEDCheck(2)") << "GEDCheck(2)"
                                 << "Name + Vorname";
    QTest::newRow("GEDCheck(3)") << "GEDCheck(3)"
                                 << "Geburtsdatum und -ort";
    QTest::newRow("GEDCheck(4)") << "GEDCheck(4)"
                                 << "Taufdatum und -ort";
    QTest::newRow("GEDCheck(5)") << "GEDCheck(5)"
                                 << "Todesdatum und -Ort";
    QTest::newRow("GEDCheck(6)") << "GEDCheck(6)"
                                 << "Beruf";
    QTest::newRow("GEDCheck(7)") << "GEDCheck(7)"
                                 << "Geschlecht";
    QTest::newRow("GEDCheck(8)") << "GEDCheck(8)"
                                 << "Familien-Index";
    QTest::newRow("GEDCheck(9)") << "GEDCheck(9)"
                                 << "Anmerkungen";
    QTest::newRow("GEDCheck(10)") << "GEDCheck(10)"
                                  << "Quellen";
    QTest::newRow("GEDCheck(11)") << "GEDCheck(11)"
                                  << "Eltern";
    QTest::newRow("GEDCheck(12)") << "GEDCheck(12)"
                                  << "Familien";
}

// The captions exactly, so none carries an access key either.
void LayoutTest::captions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QWidget* w = control(name);
    QVERIFY2(w, qPrintable(name));
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(button->shortcut().isEmpty());
    } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
        QCOMPARE(frame->title(), caption);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        QCOMPARE(label->text(), caption);
        QVERIFY(!label->buddy());
    } else {
        QCOMPARE(w->windowTitle(), caption);
    }
}

// The designed place of every control in twips (inside a frame relative to
// the frame). A control may be wider than designed only where its caption
// needs it, and then exactly as wide as that.
void LayoutTest::geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("GEDDrive") << "GEDDrive"
                              << "Form1" << QRect(504, 180, 2244, 288);
    QTest::newRow("GEDDir") << "GEDDir"
                            << "Form1" << QRect(2772, 180, 2136, 1320);
    QTest::newRow("GEDFile") << "GEDFile"
                             << "Form1" << QRect(4932, 180, 1815, 1035);
    QTest::newRow("GEDText(1)") << "GEDText(1)"
                                << "Form1" << QRect(576, 2448, 6132, 300);
    QTest::newRow("GEDFrame(1)") << "GEDFrame(1)"
                                 << "Form1" << QRect(576, 3096, 4080, 2244);
    // The format group grows by two option rows (216 twips each) for its
    // five formats; the import group moves down by as much.
    QTest::newRow("GEDFrame(2)") << "GEDFrame(2)"
                                 << "Form1" << QRect(4680, 3096, 2025, 1602);
    QTest::newRow("GEDFrame(3)") << "GEDFrame(3)"
                                 << "Form1" << QRect(4680, 4716, 2028, 1056);
    QTest::newRow("GEDOption(1)") << "GEDOption(1)"
                                  << "GEDFrame(2)" << QRect(144, 396, 1236, 192);
    QTest::newRow("GEDOption(2)") << "GEDOption(2)"
                                  << "GEDFrame(2)" << QRect(144, 612, 1560, 192);
    QTest::newRow("GEDOption(3)") << "GEDOption(3)"
                                  << "GEDFrame(2)" << QRect(144, 828, 1665, 195);
    QTest::newRow("GEDOption(4)") << "GEDOption(4)"
                                  << "GEDFrame(2)" << QRect(144, 1044, 1665, 192);
    QTest::newRow("GEDOption(5)") << "GEDOption(5)"
                                  << "GEDFrame(2)" << QRect(144, 1260, 1665, 192);
    QTest::newRow("GEDOption2(1)") << "GEDOption2(1)"
                                   << "GEDFrame(3)" << QRect(144, 360, 1452, 192);
    QTest::newRow("Option1") << "Option1"
                             << "GEDFrame(3)" << QRect(144, 576, 840, 192);
    QTest::newRow("GEDButton(1)") << "GEDButton(1)"
                                  << "Form1" << QRect(576, 5652, 1596, 372);
    QTest::newRow("GEDButton(2)") << "GEDButton(2)"
                                  << "Form1" << QRect(2412, 5652, 1596, 372);
    const int rows[] = {396, 612, 828, 1044, 1260, 1476};
    for (int box = 1; box <= 12; ++box) {
        bool right = box >= 7;
        int row = right ? box - 7 : box - 1;
        QRect place = right ? QRect(2196, rows[row], 1596, 192) : QRect(108, rows[row], 1812, 192);
        if (box == 3) place = QRect(108, 828, 1875, 195);
        QString name = QString("GEDCheck(%1)").arg(box);
        QTest::newRow(qPrintable(name)) << name << "GEDFrame(1)" << place;
    }
    // Sizes itself to its text: its width is checked with the captions.
    QTest::newRow("GEDLabel(1)") << "GEDLabel(1)"
                                 << "Form1" << QRect(576, 2232, 0, 192);
}

void LayoutTest::geometry() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, twips);
    QWidget* w = control(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget(), control(parent));

    const double dpi = form_->logicalDpiX();
    const auto px = [&](int t) { return int(std::lround(t * dpi / 1440.0)); };
    QCOMPARE(w->pos(), QPoint(px(twips.left()), px(twips.top())));
    QCOMPARE(w->height(), px(twips.height()));
    if (twips.width() > 0 && w->width() != px(twips.width())) {
        auto* frame = qobject_cast<QGroupBox*>(w);
        int needed = frame ? frame->minimumSizeHint().width() : w->sizeHint().width();
        // The format group is as wide as its widest option and the designed
        // margin of 216 twips right of it.
        if (name == "GEDFrame(2)") {
            needed = 0;
            for (int i = 1; i <= 5; ++i)
                needed = std::max(needed, control(QString("GEDOption(%1)").arg(i))->geometry().right() + 1);
            needed += px(216);
        }
        QVERIFY2(w->width() > px(twips.width()) && w->width() == needed,
                 qPrintable(QString("%1 is %2 px wide, designed %3")
                                .arg(name)
                                .arg(w->width())
                                .arg(px(twips.width()))));
        qInfo("%s widened from %d to %d px for its caption", qPrintable(name), px(twips.width()),
              w->width());
    }
    // Everything stays inside its parent.
    QVERIFY(w->geometry().right() < w->parentWidget()->width());
    QVERIFY(w->geometry().bottom() < w->parentWidget()->height());
}

void LayoutTest::captionsFit_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"GEDLabel(1)", "GEDFrame(1)", "GEDFrame(2)", "GEDFrame(3)", "GEDOption(1)",
          "GEDOption(2)", "GEDOption(3)", "GEDOption2(1)", "GEDButton(1)", "GEDButton(2)"})
        QTest::newRow(name) << QString(name);
    for (int box = 1; box <= 10; ++box) {
        QString name = QString("GEDCheck(%1)").arg(box);
        QTest::newRow(qPrintable(name)) << name;
    }
}

// Every caption is shown in full on one line.
void LayoutTest::captionsFit() {
    QFETCH(QString, name);
    QWidget* w = control(name);
    QVERIFY2(w, qPrintable(name));
    auto* frame = qobject_cast<QGroupBox*>(w);
    const int needed = frame ? frame->minimumSizeHint().width() : w->sizeHint().width();
    QVERIFY2(needed <= w->width(),
             qPrintable(QString("needs %1 px, has %2").arg(needed).arg(w->width())));
}

void LayoutTest::checkBoxStates_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("1 GED-Index") << 1 << true << false;
    QTest::newRow("2 Name + Vorname") << 2 << true << false;
    QTest::newRow("3 Geburtsdatum") << 3 << true << true;
    QTest::newRow("4 Taufdatum") << 4 << true << true;
    QTest::newRow("5 Todesdatum") << 5 << true << true;
    QTest::newRow("6 Beruf") << 6 << false << true;
    QTest::newRow("7 Geschlecht") << 7 << false << true;
    QTest::newRow("8 Familien-Index") << 8 << true << true;
    QTest::newRow("9 Anmerkungen") << 9 << false << false;
    QTest::newRow("10 Quellen") << 10 << false << false;
    QTest::newRow("11 Eltern") << 11 << false << true;
    QTest::newRow("12 Familien") << 12 << false << true;
}

void LayoutTest::checkBoxStates() {
    QFETCH(int, box);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QCOMPARE(form_->GEDCheck(box)->isChecked(), checked);
    QCOMPARE(form_->GEDCheck(box)->isEnabled(), enabled);
    QCOMPARE(form_->isChecked(box), checked);
}

void LayoutTest::initialStates() {
    QVERIFY(form_->GEDOption(1)->isChecked());
    QVERIFY(!form_->GEDOption(2)->isChecked());
    QVERIFY(!form_->GEDOption(3)->isChecked());
    QVERIFY(form_->GEDOption2(1)->isChecked());
    QVERIFY(!form_->Option1()->isEnabled());
    QVERIFY(!form_->GEDButton(1)->isEnabled());
    QVERIFY(form_->GEDButton(2)->isEnabled());
    QCOMPARE(form_->GEDLabel(1)->text(), QString("Ausgabedatei : "));
    QCOMPARE(form_->GEDText(1)->text(), QString());
    QCOMPARE(form_->ExportExtension, std::string("xls"));
    QVERIFY(form_->GEDFilePath.empty());
    QVERIFY(form_->ExportFilePath.empty());
    QVERIFY(!form_->AppExcel);
}

// The focus chain in the designed order; labels and frames hold their place
// in it though they never take the focus.
void LayoutTest::tabOrder() {
    const QStringList designed = {"GEDDrive",     "GEDDir",        "GEDFile",      "GEDText(1)",
                                  "GEDButton(1)", "GEDButton(2)",  "GEDLabel(1)",  "GEDFrame(1)",
                                  "GEDCheck(1)",  "GEDCheck(5)",   "GEDCheck(4)",  "GEDCheck(6)",
                                  "GEDCheck(3)",  "GEDCheck(2)",   "GEDCheck(12)", "GEDCheck(11)",
                                  "GEDCheck(10)", "GEDCheck(9)",   "GEDCheck(8)",  "GEDCheck(7)",
                                  "GEDFrame(2)",  "GEDOption(3)",  "GEDOption(2)", "GEDOption(1)",
                                  "GEDFrame(3)",  "GEDOption2(1)", "Option1"};
    const QSet<QString> named(designed.begin(), designed.end());
    QStringList chain;
    QWidget* w = control("GEDDrive");
    do {
        if (named.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != control("GEDDrive"));
    QCOMPARE(chain, designed);

    // Tab walks the enabled controls in that order.
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    control("GEDDrive")->setFocus();
    QStringList walked{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, (QStringList{"GEDDrive", "GEDDir", "GEDFile", "GEDText(1)", "GEDButton(2)",
                                  "GEDCheck(5)"}));
}

void LayoutTest::focusStartsOnDriveList() {
    TestStore store;
    Form1 form;
    QVERIFY(form.load());
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.GEDDrive()));
}

void LayoutTest::windowSettings() {
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    for (int i : {1, 2}) {
        QVERIFY(!form_->GEDButton(i)->isDefault());
        QVERIFY(!form_->GEDButton(i)->autoDefault());
    }
    QCOMPARE(form_->style()->name(), QString("windows"));
    QCOMPARE(QFontInfo(form_->font()).family(), QString("Liberation Sans"));
    QCOMPARE(form_->font().pointSize(), 8);
    // No control sets its own font.
    for (QWidget* child : form_->findChildren<QWidget*>())
        QVERIFY2(!child->testAttribute(Qt::WA_SetFont), qPrintable(child->objectName()));
}

void LayoutTest::iconHasTwoSizesOfAtMostSixteenColours() {
    const QIcon icon = form_->windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    for (QSize size : {QSize(16, 16), QSize(32, 32)}) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        QVERIFY(colours.size() >= 3); // a picture, not a blank
    }
}

QTEST_MAIN(LayoutTest)
#include "LayoutTest.moc"
