#include "window/ApplicationSetup.h"
#include "window/Form1.h"
#include "window/StartFile.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("quarnel " QUARNEL_VERSION "\n", stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    quarnel::window::setUpApplication(app);

    quarnel::window::Form1 form;
    if (!form.load()) return 0;
    const QString file = quarnel::window::startFileArgument(QApplication::arguments());
    if (!file.isEmpty() && !quarnel::window::chooseStartFile(form, file))
        std::fprintf(stderr, "quarnel: keine GED-Datei („%s“)\n", file.toLocal8Bit().constData());
    form.show();
    return QApplication::exec();
}
