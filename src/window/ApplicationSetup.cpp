#include "window/ApplicationSetup.h"

#include "window/GermanTexts.h"
#include "window/WindowIcon.h"

#include <QApplication>
#include <QStyleFactory>

namespace quarnel::window {

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName("Quarnel");
    QApplication::setOrganizationName("Orvenk");
    QGuiApplication::setDesktopFileName("quarnel");
    QApplication::setWindowIcon(quarnelIcon());
    installGermanTexts(app);
    if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
}

} // namespace quarnel::window
