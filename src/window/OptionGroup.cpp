#include "window/OptionGroup.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

namespace quarnel::window {

OptionGroup::OptionGroup(std::vector<QRadioButton*> options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // The arrow keys go by the place on the screen, not by the tab order.
    std::sort(options_.begin(), options_.end(), [](QRadioButton* a, QRadioButton* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QRadioButton* option : options_) {
        option->installEventFilter(this);
        connect(option, &QRadioButton::toggled, this, &OptionGroup::updateTabStops);
    }
    updateTabStops();
}

// Qt's own buttons make the option last focused the group's tab stop; here
// it is the selected one, or the first enabled one while none is selected.
void OptionGroup::updateTabStops() {
    auto selected = std::find_if(options_.begin(), options_.end(),
                                 [](QRadioButton* o) { return o->isChecked(); });
    if (selected == options_.end())
        selected = std::find_if(options_.begin(), options_.end(),
                                [](QRadioButton* o) { return o->isEnabled(); });
    for (auto it = options_.begin(); it != options_.end(); ++it)
        (*it)->setFocusPolicy(it == selected ? Qt::StrongFocus : Qt::ClickFocus);
}

QRadioButton* OptionGroup::neighbour(QRadioButton* from, int step) const {
    const auto count = static_cast<int>(options_.size());
    const auto at =
        static_cast<int>(std::find(options_.begin(), options_.end(), from) - options_.begin());
    for (int i = 1; i < count; ++i) {
        QRadioButton* candidate =
            options_[static_cast<std::size_t>(((at + step * i) % count + count) % count)];
        if (candidate->isEnabled()) return candidate;
    }
    return nullptr;
}

bool OptionGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        return false;
    }
    auto* option = static_cast<QRadioButton*>(watched);
    if (QRadioButton* next = neighbour(option, step)) {
        next->setFocus(Qt::TabFocusReason);
        next->click();
    }
    return true;
}

} // namespace quarnel::window
