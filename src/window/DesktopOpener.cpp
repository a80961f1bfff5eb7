#include "window/DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <QUrl>
#include <QtGlobal>

namespace quarnel::window {

namespace {

QStringList pathList(const char* variable, const QString& fallback) {
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) value = fallback;
    QStringList out;
    for (const QString& entry : value.split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry)) out << entry;
    return out;
}

QString homeFolder(const char* variable, const QString& belowHome) {
    QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + '/' + belowHome;
}

// The folders that hold applications, most important first.
QStringList applicationFolders() {
    QStringList folders{homeFolder("XDG_DATA_HOME", ".local/share") + "/applications"};
    for (const QString& data : pathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders << data + "/applications";
    return folders;
}

// The mimeapps.list files, most important first.
QStringList associationFiles() {
    QStringList desktops;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        desktops << name.toLower();
    QStringList folders{homeFolder("XDG_CONFIG_HOME", ".config")};
    folders << pathList("XDG_CONFIG_DIRS", "/etc/xdg");
    folders << applicationFolders();
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files << folder + '/' + desktop + "-mimeapps.list";
        files << folder + "/mimeapps.list";
    }
    return files;
}

// The lines "key=value" of one group of a desktop-entry style file.
QMultiHash<QString, QString> groupOf(const QString& file, const QString& group) {
    QMultiHash<QString, QString> entries;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return entries;
    QTextStream text(&in);
    bool inGroup = false;
    for (QString line; text.readLineInto(&line);) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inGroup && equals > 0 && !line.startsWith('#'))
            entries.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entries;
}

QStringList listOf(const QString& value) {
    return value.split(';', Qt::SkipEmptyParts);
}

// The installed desktop file of an id; ids name files below an applications
// folder with "-" for "/" ("kde-okular.desktop" may be kde/okular.desktop).
QString desktopFile(const QString& id) {
    for (const QString& folder : applicationFolders()) {
        QString candidate = folder + '/' + id;
        if (QFileInfo::exists(candidate)) return candidate;
        QString nested = id;
        for (qsizetype dash = nested.indexOf('-'); dash >= 0;
             dash = nested.indexOf('-', dash + 1)) {
            QString path = folder + '/' + nested.left(dash) + '/' + nested.mid(dash + 1);
            if (QFileInfo::exists(path)) return path;
        }
    }
    return {};
}

bool usable(const QString& file) {
    if (file.isEmpty()) return false;
    const auto entry = groupOf(file, "Desktop Entry");
    return entry.value("Hidden") != "true" && entry.value("Type", "Application") == "Application" &&
           !entry.value("Exec").isEmpty();
}

QStringList mimeNamesOf(const QString& path) {
    QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QStringList names;
    if (type.isValid() && !type.isDefault()) names << type.name() << type.aliases();
    // Without the shared MIME database the workbook is still known by its name.
    if (QFileInfo(path).suffix().compare("xls", Qt::CaseInsensitive) == 0)
        names << "application/vnd.ms-excel";
    names.removeDuplicates();
    return names;
}

// The programs that a desktop file names for one of the types.
QString fromDesktopFiles(const QStringList& types, const QSet<QString>& removed) {
    for (const QString& folder : applicationFolders()) {
        QDirIterator it(folder, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QString id = file.mid(folder.size() + 1);
            id.replace('/', '-');
            if (removed.contains(id) || desktopFile(id) != file || !usable(file)) continue;
            for (const QString& type : listOf(groupOf(file, "Desktop Entry").value("MimeType")))
                if (types.contains(type)) return id;
        }
    }
    return {};
}

} // namespace

QString desktopProgramFor(const QString& path) {
    const QStringList types = mimeNamesOf(path);
    if (types.isEmpty()) return {};
    QSet<QString> removed;
    for (const QString& list : associationFiles()) {
        for (const char* group : {"Default Applications", "Added Associations"}) {
            const auto entries = groupOf(list, group);
            for (const QString& type : types)
                for (const QString& id : listOf(entries.value(type)))
                    if (!removed.contains(id) && usable(desktopFile(id))) return id;
        }
        const auto removals = groupOf(list, "Removed Associations");
        for (const QString& type : types)
            for (const QString& id : listOf(removals.value(type)))
                removed.insert(id);
    }
    return fromDesktopFiles(types, removed);
}

bool openWithDesktop(const QString& path) {
    if (desktopProgramFor(path).isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace quarnel::window
