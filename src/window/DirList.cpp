#include "window/DirList.h"

#include "runtime/RuntimeError.h"
#include "window/DirectoryCheck.h"

#include <QDir>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace quarnel::window {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;

// Indents each entry by its depth, as a tree of the path would.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->rect.adjust(indent(*option) * index.data(DepthRole).toInt(), 0, 0, 0);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + indent(option) * index.data(DepthRole).toInt(), size.height()};
    }

private:
    static int indent(const QStyleOptionViewItem& option) {
        return option.fontMetrics.averageCharWidth();
    }
};

// The path's ancestors from the root down, the path itself last.
QStringList chainOf(const QString& path) {
    QStringList chain;
    for (QString p = path;; p = QFileInfo(p).path()) {
        chain.prepend(p);
        if (QDir(p).isRoot() || p == QFileInfo(p).path()) break;
    }
    return chain;
}

} // namespace

DirList::DirList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &DirList::open);
}

void DirList::setPath(const QString& path) {
    if (path.isEmpty()) requireDirectory(path);
    QString absolute = absoluteDirectory(path);
    requireDirectory(absolute);
    bool other = absolute != path_;
    path_ = absolute;
    refresh();
    if (other) emit changed();
}

void DirList::refresh() {
    clear();
    // Folder pictures as high as the text keep the rows close together.
    const int side = fontMetrics().height();
    setIconSize(QSize(side, side));
    if (path_.isEmpty()) return;
    const QStringList chain = chainOf(path_);
    for (int depth = 0; depth < chain.size(); ++depth) {
        QString name = depth == 0 ? chain[0] : QFileInfo(chain[depth]).fileName();
        addEntry(name, chain[depth], depth, true);
    }
    QDir dir(path_);
    const QStringList subdirectories =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subdirectories)
        addEntry(name, dir.filePath(name), chain.size(), false);
    setCurrentRow(chain.size() - 1);
}

void DirList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid()) return;
    QRect frame = visualRect(current);
    frame.setLeft(frame.left() +
                  fontMetrics().averageCharWidth() * current.data(DepthRole).toInt());
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::HighlightedText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}

QString DirList::entryPath(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(PathRole).toString() : QString();
}

void DirList::open(QListWidgetItem* item) {
    try {
        setPath(item->data(PathRole).toString());
    } catch (const RuntimeError&) {
        // The directory went away since it was listed: show what is there now.
        refresh();
    }
}

void DirList::addEntry(const QString& name, const QString& path, int depth, bool opened) {
    auto* entry = new QListWidgetItem(
        style()->standardIcon(opened ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon), name, this);
    entry->setData(PathRole, path);
    entry->setData(DepthRole, depth);
}

} // namespace quarnel::window
