#pragma once

#include <QString>
#include <QStringList>

namespace quarnel::window {

class Form1;

// The GED file the program was started with, as the desktop's menu entry and
// file managers pass it (`quarnel FILE.ged`): the first argument after the
// program's name that is not an option; empty when there is none. Qt's own
// options are taken out of the arguments by QApplication before.
QString startFileArgument(const QStringList& arguments);

// Chooses `path` in the loaded window as if the user had opened its folder and
// clicked it: the lists show the folder, the file is selected, the name box
// and the paths are derived from it and LastPath is stored. False, with the
// window as the start-up left it, when `path` is not a file the file list
// offers (missing, a folder, hidden, another extension than .ged).
bool chooseStartFile(Form1& form, const QString& path);

} // namespace quarnel::window
