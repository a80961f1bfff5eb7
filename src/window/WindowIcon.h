#pragma once

#include <QIcon>

namespace quarnel::window {

// Quarnel's icon, a small family-tree chart in 32 x 32 and 16 x 16 pixels of
// at most 16 colours (drawn by scripts/make-icons, built into the program).
QIcon quarnelIcon();

} // namespace quarnel::window
