#pragma once

#include <QListWidget>
#include <QString>

namespace quarnel::window {

// The file list: the files of a directory whose names match the pattern
// (case-insensitively, e.g. "*.ged" also finds "ALT.GED"), sorted by name.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Lists the files of `path`; throws RuntimeError 76 when it does not exist.
    // A new path leaves no file selected; the same path keeps the selection.
    void setPath(const QString& path);

    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);

    // The selected file's name, empty when none is selected.
    QString fileName() const;
    // Reads the directory again; a selected file that is still there stays selected.
    void refresh();

signals:
    // Click: a file was clicked with the mouse.
    void fileClicked();
    // The keyboard moved the selection to a file.
    void fileSelectedByKey();
    // A file was double-clicked or Enter pressed on it.
    void fileActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The list shows its focus also while no file is selected: the first
    // file is marked as current (not selected), and an empty list draws the
    // focus frame where its first row would be.
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void list(const QString& keep);

    QString path_;
    QString pattern_ = "*.*";
};

} // namespace quarnel::window
