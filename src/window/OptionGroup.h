#pragma once

#include <QObject>
#include <vector>

class QRadioButton;

namespace quarnel::window {

// The option buttons of one frame as the keyboard meets them: Tab enters the
// group on its selected option (the others are no tab stops), and the arrow
// keys select the option above or below, wrapping round, as a click on it
// would: its Click handler runs. Disabled options are passed over.
class OptionGroup : public QObject {
public:
    OptionGroup(std::vector<QRadioButton*> options, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTabStops();
    // The enabled option `step` places from `from`, top to bottom.
    QRadioButton* neighbour(QRadioButton* from, int step) const;

    std::vector<QRadioButton*> options_;
};

} // namespace quarnel::window
