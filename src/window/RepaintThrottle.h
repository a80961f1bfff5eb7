#pragma once

#include <chrono>

namespace quarnel::window {

// Decides when a progress text is painted. An export sets the status line for
// every record, far more often than a screen can show it; painting each one
// would slow a long export down. So a text is painted when the last paint is at
// least one interval old, and the text that was held back is painted at the
// end (flush).
class RepaintThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // About 30 paints a second.
    static constexpr Clock::duration Interval = std::chrono::milliseconds(33);

    // A new text at `now`: true when it is to be painted at once.
    bool due(Clock::time_point now) {
        if (painted_ && now - lastPaint_ < Interval) {
            held_ = true;
            return false;
        }
        paintedAt(now);
        return true;
    }

    // The text was painted at `now` for another reason.
    void paintedAt(Clock::time_point now) {
        painted_ = true;
        lastPaint_ = now;
        held_ = false;
    }

    // True when the last text was held back and is still to be painted.
    bool held() const { return held_; }

private:
    bool painted_ = false;
    bool held_ = false;
    Clock::time_point lastPaint_{};
};

} // namespace quarnel::window
