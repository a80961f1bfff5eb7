// An output file that exists already, and the three answers the window
// offers: "Ja"; "Nein" and OK on the warning; "Nein" and "Abbrechen". For
// each format: what the file holds afterwards (read by readers we did not
// write), what the status line says and where the focus is.

#include "WindowTestSupport.h"
#include "window/ApplicationSetup.h"
#include "window/FileList.h"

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

namespace {

enum class Answer { Ja, NeinOk, NeinAbbrechen };

const QByteArray OldContent = "alter Inhalt\r\n";

// What the output holds, as one line: "old" when untouched, else the number
// of individuals a reader finds, after "old+" when the old content stays in
// front of them.
QString holds(int format, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<none>";
    const QByteArray bytes = file.readAll();
    if (bytes == OldContent) return "old";
    switch (format) {
    case 1:
        return runProgram("/usr/bin/python3",
                          {"-c",
                           "import sys, xlrd\n"
                           "print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows - 1)",
                           path});
    case 2: {
        const bool oldFirst = bytes.startsWith(OldContent);
        const QByteArray rest = oldFirst ? bytes.mid(OldContent.size()) : bytes;
        return QString(oldFirst ? "old+" : "") + QString::number(rest.count('\n') - 1);
    }
    default:
        return QString::number(
            runProgram("/usr/bin/mdb-export", {"-H", path, "Genealogie"}).split('\n').size());
    }
}

} // namespace

class ExistingFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void answerDecidesWhatTheFileHolds_data();
    void answerDecidesWhatTheFileHolds();

private:
    std::unique_ptr<TestStore> store_;
    std::unique_ptr<CurrentDirectory> current_;
    std::unique_ptr<Form1> form_;
};

void ExistingFileTest::init() {
    store_ = std::make_unique<TestStore>();
    current_ = std::make_unique<CurrentDirectory>();
    QVERIFY(QFile::copy(QUARNEL_SAMPLES_DIR "/familie.ged", current_->path() + "/muster.ged"));
    form_ = std::make_unique<Form1>();
    QVERIFY(form_->load());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void ExistingFileTest::cleanup() {
    form_.reset();
    current_.reset();
    store_.reset();
}

void ExistingFileTest::answerDecidesWhatTheFileHolds_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("focusInNameBox");

    const QString done = "Ausgabedatei : 5 Datensätze exportiert";
    const QString chosen = "Ausgabedatei :";
    const QString append = "Bitte ändern Sie den Dateinamen ab, die Daten werden ansonsten an die "
                           "Originaldatei angehängt !";
    const QString replace = "Bitte ändern Sie den Dateinamen ab, die Originaldatei wird "
                            "ansonsten gnadenlos überschrieben !";
    const std::array<const char*, 3> formats{"Excel-Datei", "Text-Datei", "Access-Datenbank"};
    for (int format = 1; format <= 3; ++format) {
        const QString warning = format == 2 ? append : replace;
        const QString written = "5";
        auto row = [&](const char* answer) -> QTestData& {
            return QTest::addRow("%s, %s", formats[format - 1], answer) << format;
        };
        row("Ja") << int(Answer::Ja) << QString() << written << done << false;
        row("Nein + OK") << int(Answer::NeinOk) << warning
                         << (format == 2 ? QString("old+5") : written) << done << false;
        row("Nein + Abbrechen") << int(Answer::NeinAbbrechen) << warning << "old" << chosen << true;
    }
}

void ExistingFileTest::answerDecidesWhatTheFileHolds() {
    QFETCH(int, format);
    QFETCH(int, answer);
    QFETCH(QString, warning);
    QFETCH(QString, holds);
    QFETCH(QString, status);
    QFETCH(bool, focusInNameBox);

    clickOption(*form_, format);
    clickFile(*form_, "muster.ged");
    FileList* list = form_->GEDFile();
    const QString output = QString::fromStdString(form_->ExportFilePath);
    {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(OldContent);
    }
    QStringList warnings;
    form_->setMessageBoxAnswerer([&](const MessageRequest& request) {
        if (request.text == "Existierende Datei überschreiben ?")
            return answer == int(Answer::Ja) ? mb::AnswerYes : mb::AnswerNo;
        if ((request.buttons & 7) == mb::OKCancel) {
            warnings << QString::fromStdString(request.text);
            // Nothing is written before the warning is answered.
            QFile file(output);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != OldContent)
                warnings << "<written before the answer>";
            return answer == int(Answer::NeinOk) ? mb::AnswerOK : mb::AnswerCancel;
        }
        return mb::AnswerNo; // "Excel-Datei jetzt öffnen ?"
    });

    QTest::mouseClick(form_->GEDButton(1), Qt::LeftButton);

    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(::holds(format, output), holds);
    QCOMPARE(form_->GEDLabel(1)->text(), status);
    QLineEdit* name = form_->GEDText(1);
    if (focusInNameBox) {
        // Ready to be typed over; "Exportieren" waits for the new name.
        QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(name));
        QCOMPARE(name->selectedText(), name->text());
        QVERIFY(form_->GEDButton(1)->isEnabled());
    } else {
        QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(list));
        QVERIFY(!form_->GEDButton(1)->isEnabled());
    }
    QVERIFY(!form_->hasEnded());
}

QTEST_MAIN(ExistingFileTest)
#include "ExistingFileTest.moc"
