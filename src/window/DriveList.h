#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace quarnel::window {

// A file-system root a user can browse: its mount point and its label.
struct Drive {
    QString root;  // mount point, e.g. "/" or "/media/anna/STICK"
    QString label; // volume label, may be empty
};

// The roots the drive list offers: "/" and the mounted volumes that hold user
// data (block devices and network shares), without the system's own mounts
// (/proc, /sys, /dev, /run, /boot, /snap) and without mounted single files.
QList<Drive> browsableDrives();

// The drive of a path: the root among `roots` that holds it, i.e. the longest
// one that is the path itself or a leading part of it ending at a separator.
// "/" holds every absolute path; empty when no root holds the path.
QString driveOf(const QString& path, const QStringList& roots);

// The drive list: a drop-down list of the browsable roots, each shown with
// its label. Its drive text is the mount point of the selected entry.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // The mount point of the selected drive.
    QString drive() const;
    // Selects the drive that holds `path`; Change fires when it is another one.
    void setDrive(const QString& path);
    // Reads the mounted volumes again; the selection stays where it was.
    void refresh();
    // The mount points offered, "/" first.
    QStringList roots() const;

signals:
    // Change: another drive was selected, by the user or by setDrive.
    void changed();

private:
    void fill(const QList<Drive>& drives, const QString& selected);

    bool filling_ = false;
};

} // namespace quarnel::window
