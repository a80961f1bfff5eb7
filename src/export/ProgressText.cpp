/*
 * Thins record numbers into progress texts: record notes the number and shows it only when enough
 * time has passed, flush shows one still held.
 */
#include "ProgressText.h"

#include "ExportHost.h"
#include "runtime/NumberFormat.h"

#include <algorithm>
#include <string_view>

namespace quarnel {

namespace {
constexpr std::string_view ProgressPrefix = "Ausgabedatei : Exportiere Datensatz Nummer ";
} // namespace

ProgressText::ProgressText(ExportHost& host) : host_(host), active_(host.showsProgress()) {}

void ProgressText::record(std::int32_t number) {
    if (!active_) return;
    number_ = number;
    held_ = true;
    if (skip_ > 0) {
        --skip_;
        return;
    }
    Clock::time_point now = host_.now();
    // Looks under 1 ms apart double the stride, 1, 2, 4 up to 256; a longer gap resets it to 1.
    stride_ = shown_ && now - lastLook_ < LookGap ? std::min(stride_ * 2, MaxStride) : 1;
    skip_ = stride_ - 1;
    lastLook_ = now;
    if (shown_ && now - lastShown_ < Interval) return;
    lastShown_ = now;
    show(number);
}

void ProgressText::flush() {
    // Without active_, record never sets held_, so nothing is shown here either.
    if (held_) show(number_);
}

void ProgressText::show(std::int32_t number) {
    text_.assign(ProgressPrefix);
    appendGrouped(text_, number);
    shown_ = true;
    held_ = false;
    host_.setProgress(text_);
}

} // namespace quarnel
