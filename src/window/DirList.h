#pragma once

#include <QListWidget>
#include <QString>

namespace quarnel::window {

// The directory list: the path and each of its ancestors from the root down,
// shown as open folders and indented by depth, then the subdirectories of the
// path as closed folders, sorted by name. Activating an entry (double-click or
// Enter) opens it; a single click only marks it.
class DirList : public QListWidget {
    Q_OBJECT
public:
    explicit DirList(QWidget* parent = nullptr);

    // The directory shown, absolute.
    QString path() const { return path_; }
    // Opens `path` (relative to the current directory when not absolute).
    // Throws RuntimeError 76 when it does not exist (see requireDirectory);
    // Change fires when the path is another one.
    void setPath(const QString& path);
    // Reads the subdirectories again.
    void refresh();

    // The full path of entry `row`.
    QString entryPath(int row) const;

signals:
    // Change: the path changed.
    void changed();

protected:
    // The open directory is always selected, so the style's focus frame,
    // drawn in the selection's own colour, would not show on it: the list
    // draws the frame itself, in the colour of selected text.
    void paintEvent(QPaintEvent* event) override;

private:
    void open(QListWidgetItem* item);
    void addEntry(const QString& name, const QString& path, int depth, bool opened);

    QString path_;
};

} // namespace quarnel::window
