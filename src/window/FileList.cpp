#include "window/FileList.h"

#include "window/DirectoryCheck.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

namespace quarnel::window {

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this] { emit fileClicked(); });
    connect(this, &QListWidget::itemActivated, this, [this] { emit fileActivated(); });
}

void FileList::setPath(const QString& path) {
    if (path.isEmpty()) requireDirectory(path);
    QString absolute = absoluteDirectory(path);
    requireDirectory(absolute);
    QString keep = absolute == path_ ? fileName() : QString();
    path_ = absolute;
    list(keep);
}

void FileList::setPattern(const QString& pattern) {
    pattern_ = pattern;
    list({});
}

QString FileList::fileName() const {
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void FileList::refresh() {
    // Read again in place: the list stays scrolled where it was.
    const int scrolled = verticalScrollBar()->value();
    list(fileName());
    verticalScrollBar()->setValue(scrolled);
}

void FileList::list(const QString& keep) {
    clear();
    if (path_.isEmpty()) return;
    // Without QDir::CaseSensitive the name filter ignores case.
    QDir dir(path_, pattern_, QDir::Name | QDir::IgnoreCase, QDir::Files);
    addItems(dir.entryList());
    const QList<QListWidgetItem*> kept = findItems(keep, Qt::MatchExactly);
    if (!keep.isEmpty() && !kept.isEmpty())
        setCurrentItem(kept.first());
    else
        setCurrentRow(-1);
}

void FileList::focusInEvent(QFocusEvent* event) {
    if (!currentIndex().isValid() && count() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListWidget::focusInEvent(event);
}

void FileList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (count() > 0 || !hasFocus()) return;
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = QRect(0, 0, viewport()->width(), fontMetrics().height() + 2);
    frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void FileList::keyPressEvent(QKeyEvent* event) {
    QString before = fileName();
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (before.isEmpty() && arrow && count() > 0) {
        // With nothing selected the first arrow selects the first file, even
        // where the focus already marked it as current.
        setCurrentRow(0);
        emit fileSelectedByKey();
        return;
    }
    QListWidget::keyPressEvent(event);
    QString after = fileName();
    if (!after.isEmpty() && after != before) emit fileSelectedByKey();
}

} // namespace quarnel::window
