#pragma once

#include <QString>

namespace quarnel::window {

// The desktop program registered for a file's type, by the freedesktop.org
// rules: the mimeapps.list files of $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and the
// applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS (defaults and added
// associations, less the removed ones), then every installed .desktop file
// that names the type. The file's desktop id ("libreoffice-calc.desktop"), or
// empty when no installed program takes the type.
QString desktopProgramFor(const QString& path);

// Opens the file with the desktop's program for its type. False when no
// program is registered for it or the desktop's launcher cannot be started,
// rather than handing it to a launcher that would fail unseen.
bool openWithDesktop(const QString& path);

} // namespace quarnel::window
