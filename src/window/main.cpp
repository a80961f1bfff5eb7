#include "window/ApplicationSetup.h"
#include "window/Form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    quarnel::window::setUpApplication(app);

    quarnel::window::Form1 form;
    if (!form.load()) return 0;
    form.show();
    return QApplication::exec();
}
