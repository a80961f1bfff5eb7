#include "window/WindowIcon.h"

#include <QtGlobal>

// The icons live in a resource file of a static library, which the program
// does not register by itself.
static void initQuarnelResources() {
    Q_INIT_RESOURCE(quarnel);
}

namespace quarnel::window {

QIcon quarnelIcon() {
    initQuarnelResources();
    QIcon icon;
    icon.addFile(":/icons/quarnel-16.png", QSize(16, 16));
    icon.addFile(":/icons/quarnel-32.png", QSize(32, 32));
    return icon;
}

} // namespace quarnel::window
