#include "window/Twips.h"

#include <cmath>

namespace quarnel::window {

int twipsToPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / TwipsPerInch));
}

double pixelsToTwips(int pixels, double dpi) {
    return pixels * TwipsPerInch / dpi;
}

int centredOrigin(double screenTwips, double windowTwips) {
    // Rounding half to even, as the runtime rounds before an integer division.
    long difference = std::lrint(screenTwips - windowTwips);
    return static_cast<int>(difference / 2);
}

} // namespace quarnel::window
