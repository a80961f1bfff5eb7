#include "window/DriveList.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace quarnel::window {

namespace {

bool isSystemMount(const QString& root) {
    static const QStringList systemFolders = {"/proc", "/sys", "/dev", "/run", "/boot", "/snap"};
    if (root.startsWith("/run/media/")) return false; // removable media on some desktops
    return std::any_of(systemFolders.begin(), systemFolders.end(), [&](const QString& folder) {
        return root == folder || root.startsWith(folder + '/');
    });
}

bool holdsUserData(const QStorageInfo& volume) {
    static const QStringList networkTypes = {"nfs",   "nfs4", "cifs",      "smb3",
                                             "smbfs", "9p",   "fuse.sshfs"};
    QString device = QString::fromLocal8Bit(volume.device());
    QString type = QString::fromLocal8Bit(volume.fileSystemType());
    return device.startsWith("/dev/") || networkTypes.contains(type);
}

QString entryText(const Drive& drive) {
    return drive.label.isEmpty() ? drive.root : drive.root + " [" + drive.label + ']';
}

} // namespace

QList<Drive> browsableDrives() {
    QList<Drive> drives{{"/", QStorageInfo::root().name()}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || root == "/") continue;
        if (isSystemMount(root) || !holdsUserData(volume) || !QFileInfo(root).isDir()) continue;
        bool listed = std::any_of(drives.begin(), drives.end(),
                                  [&](const Drive& d) { return d.root == root; });
        if (!listed) drives.append({root, volume.name()});
    }
    std::sort(drives.begin() + 1, drives.end(),
              [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

QString driveOf(const QString& path, const QStringList& roots) {
    QString best;
    for (const QString& root : roots) {
        bool holds =
            path == root || (root == "/" ? path.startsWith('/') : path.startsWith(root + '/'));
        if (holds && root.size() > best.size()) best = root;
    }
    return best;
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) emit changed();
    });
    fill(browsableDrives(), "/");
}

QString DriveList::drive() const {
    return currentData().toString();
}

void DriveList::setDrive(const QString& path) {
    int index = findData(driveOf(path, roots()));
    if (index >= 0) setCurrentIndex(index);
}

void DriveList::refresh() {
    fill(browsableDrives(), drive());
}

void DriveList::fill(const QList<Drive>& drives, const QString& selected) {
    filling_ = true;
    clear();
    for (const Drive& drive : drives)
        addItem(entryText(drive), drive.root);
    int index = findData(selected);
    setCurrentIndex(index >= 0 ? index : 0);
    filling_ = false;
    // A drive that went away leaves the selection on another one.
    if (drive() != selected && !selected.isEmpty()) emit changed();
}

QStringList DriveList::roots() const {
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list.append(itemData(i).toString());
    return list;
}

} // namespace quarnel::window
