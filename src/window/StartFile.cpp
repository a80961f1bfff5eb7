#include "window/StartFile.h"

#include "runtime/RuntimeError.h"
#include "window/DirList.h"
#include "window/FileList.h"
#include "window/Form1.h"

#include <QDir>
#include <QFileInfo>

namespace quarnel::window {

QString startFileArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith('-')) return arguments[i];
    return {};
}

bool chooseStartFile(Form1& form, const QString& path) {
    const QFileInfo file(path);
    FileList* list = form.GEDFile();
    // Checked before the lists move, so that a file the list would not offer
    // leaves the window where the start-up pointed it.
    if (!file.isFile() || file.isHidden() || !QDir::match(list->pattern(), file.fileName()))
        return false;
    try {
        // Opening the folder moves the drive and file lists and WorkPath with it.
        form.GEDDir()->setPath(file.absolutePath());
    } catch (const RuntimeError&) {
        return false;
    }
    const QList<QListWidgetItem*> items = list->findItems(file.fileName(), Qt::MatchExactly);
    if (items.isEmpty()) return false;
    list->setCurrentItem(items.first());
    list->setFocus();
    // The window's reaction to a click derives the names and stores LastPath.
    emit list->fileClicked();
    return true;
}

} // namespace quarnel::window
