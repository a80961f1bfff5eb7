#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quarnel {

class ExportHost;

// The progress text of a run, "Ausgabedatei : Exportiere Datensatz Nummer n",
// for every host alike. A text set for every record would cost far more than
// the record itself where the host lays the text out (the window's label
// does, for each text it is given), so a host gets a new text at most about
// 30 times a second; the text of the last number is never lost: flush hands
// it over before anything else is shown.
class ProgressText {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration Interval = std::chrono::milliseconds(33);

    explicit ProgressText(ExportHost& host);

    // Record `number` is about to be written.
    void record(std::int32_t number);
    // Hands over the text held back for the last number, if any: before a
    // message, and before the last record is written.
    void flush();

private:
    void show(std::int32_t number);

    // A look at the clock costs about as much as a short record: while
    // records come faster than LookGap apart, the clock is read only every
    // `stride_` records, up to MaxStride.
    static constexpr Clock::duration LookGap = std::chrono::milliseconds(1);
    static constexpr int MaxStride = 256;

    ExportHost& host_;
    bool active_;
    bool shown_ = false;
    bool held_ = false;
    std::int32_t number_ = 0;
    int stride_ = 1;
    int skip_ = 0;
    Clock::time_point lastLook_{};
    Clock::time_point lastShown_{};
    std::string text_;
};

} // namespace quarnel
