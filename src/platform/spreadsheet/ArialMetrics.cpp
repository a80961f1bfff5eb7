#include "ArialMetrics.h"

#include "ArialWidths.h"
#include "Utf16.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnel::spreadsheet::arial {

namespace {

constexpr double PixelsPerPoint = 96.0 / 72.0;

// The Basic Multilingual Plane as a direct table: measuring a column of
// sixty thousand names must not search per character.
const std::vector<std::uint16_t>& planeZero() {
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> t(0x10000, ArialUnitsPerEm);
        for (const AdvanceWidth& w : ArialAdvanceWidths)
            if (w.codePoint < 0x10000) t[w.codePoint] = w.advance;
        return t;
    }();
    return table;
}

std::uint16_t advanceOf(std::uint32_t codePoint) {
    if (codePoint < 0x10000) return planeZero()[codePoint];
    auto it =
        std::lower_bound(ArialAdvanceWidths.begin(), ArialAdvanceWidths.end(), codePoint,
                         [](const AdvanceWidth& w, std::uint32_t c) { return w.codePoint < c; });
    return it != ArialAdvanceWidths.end() && it->codePoint == codePoint ? it->advance
                                                                        : ArialUnitsPerEm;
}

} // namespace

std::uint64_t textUnits(std::u16string_view text) {
    const std::vector<std::uint16_t>& plane = planeZero();
    std::uint64_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            c = joinSurrogates(c, text[++i]);
        units += c < 0x10000 ? plane[c] : advanceOf(c);
    }
    return units;
}

double pixels(std::uint64_t units, double points) {
    return static_cast<double>(units) * points * PixelsPerPoint / ArialUnitsPerEm;
}

double fittedPixels(std::uint64_t units, double points) {
    // Two pixels of margin on each side, one for the grid line, and two for
    // the rounding of glyph widths on screen.
    constexpr double FitPadding = 7;
    return std::ceil(pixels(units, points)) + FitPadding;
}

int digitPixels(double points) {
    return static_cast<int>(
        std::lround(advanceOf(U'0') * points * PixelsPerPoint / ArialUnitsPerEm));
}

} // namespace quarnel::spreadsheet::arial
