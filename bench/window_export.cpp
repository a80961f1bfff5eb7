// Drives the window as a user would, under the offscreen platform: chooses
// the GED file in the file list, picks the format, presses "Exportieren" and
// waits for the completion text. Prints the seconds from the press to the
// completion text, one line per run.
//
//   window_export txt|mdb|xls DATEI.ged RUNS
//
// The output (the GED file's name with the format's extension, beside it) is
// removed before each run; "Excel-Datei jetzt öffnen ?" is answered "Nein".

#include "window/ApplicationSetup.h"
#include "window/FileList.h"
#include "window/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace quarnel;
using namespace quarnel::window;

namespace {

int formatIndex(const char* format) {
    if (std::strcmp(format, "xls") == 0) return 1;
    if (std::strcmp(format, "txt") == 0) return 2;
    if (std::strcmp(format, "mdb") == 0) return 3;
    return 0;
}

void choose(FileList* list, const QString& name) {
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) return;
    QListWidgetItem* item = items.first();
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || formatIndex(argv[1]) == 0) {
        std::fprintf(stderr, "Aufruf: window_export txt|mdb|xls DATEI.ged LÄUFE\n");
        return 2;
    }
    QApplication app(argc, argv);
    setUpApplication(app);
    const QFileInfo ged(QString::fromLocal8Bit(argv[2]));
    const QString output =
        ged.absolutePath() + '/' + ged.completeBaseName() + '.' + QString::fromLatin1(argv[1]);
    const int runs = std::atoi(argv[3]);
    QDir::setCurrent(ged.absolutePath());

    Form1 form;
    form.setMessageBoxAnswerer([](const MessageRequest& request) {
        std::fprintf(stderr, "Meldung: %s\n", request.text.c_str());
        return (request.buttons & 7) == mb::YesNo ? mb::AnswerNo : mb::AnswerOK;
    });
    if (!form.load()) return 1;
    form.show();
    QRadioButton* option = form.GEDOption(formatIndex(argv[1]));
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));

    for (int run = 0; run < runs; ++run) {
        QFile::remove(output);
        choose(form.GEDFile(), ged.fileName());
        if (form.ExportFilePath != output.toStdString() || !form.GEDButton(1)->isEnabled()) {
            std::fprintf(stderr, "Die Datei ließ sich nicht wählen: %s\n",
                         form.ExportFilePath.c_str());
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(form.GEDButton(1), Qt::LeftButton);
        const QString status = form.GEDLabel(1)->text();
        const auto end = std::chrono::steady_clock::now();
        if (!status.endsWith("Datensätze exportiert") || !QFileInfo::exists(output)) {
            std::fprintf(stderr, "Kein Export: %s\n", qPrintable(status));
            return 1;
        }
        std::printf("%.4f\n", std::chrono::duration<double>(end - start).count());
        std::fflush(stdout);
    }
    return 0;
}
