#pragma once

// The window was designed in twips, 1440 to an inch. Qt places widgets in
// logical pixels, so every designed measure is converted at the screen's
// logical resolution (at 96 dpi one pixel is 15 twips).

namespace quarnel::window {

inline constexpr int TwipsPerInch = 1440;

// A measure in twips as whole pixels at `dpi`, rounded to the nearest.
int twipsToPixels(int twips, double dpi);

// A measure in pixels as twips at `dpi`.
double pixelsToTwips(int pixels, double dpi);

// Where a window starts so that it stands in the middle of the screen, in
// twips: the difference is rounded to a whole number first and then halved,
// dropping the remainder (so a negative difference rounds towards zero).
int centredOrigin(double screenTwips, double windowTwips);

// A place and size in twips: left, top, width, height.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

} // namespace quarnel::window
