// The progress texts of a run: at most one per interval of the host's clock,
// the first at once, the one held back shown before the last record and
// before a message, and few looks at the clock while records come fast.

#include "export/ProgressText.h"

#include "ScriptedHost.h"
#include "TempDir.h"
#include "export/TextExport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quarnel;
using namespace quarnel::test;
using namespace std::chrono_literals;

namespace {

std::string progressOf(int n) {
    return "Ausgabedatei : Exportiere Datensatz Nummer " + std::to_string(n);
}

// A host whose clock only moves when the test says so.
struct StillHost : ScriptedHost {
    int looks = 0;
    std::chrono::steady_clock::time_point now() override {
        ++looks;
        return clock;
    }
};

TEST(ProgressText, AtMostOnePerIntervalAndTheHeldOneOnFlush) {
    StillHost host;
    ProgressText progress(host);
    progress.record(1); // the first at once
    progress.record(2);
    progress.record(3);
    EXPECT_EQ(host.progress, std::vector<std::string>{progressOf(1)});

    host.clock += ProgressText::Interval;
    progress.record(4);
    EXPECT_EQ(host.progress, (std::vector<std::string>{progressOf(1), progressOf(4)}));

    progress.flush(); // nothing held back
    EXPECT_EQ(host.progress.size(), 2u);
    host.clock += 1ms;
    progress.record(5);
    progress.record(6);
    progress.flush();
    EXPECT_EQ(host.progress.back(), progressOf(6));
    EXPECT_EQ(host.progress.size(), 3u);
}

// Records far faster than the clock's resolution: the clock is read for a
// small part of them, and a text still comes once the interval is over.
TEST(ProgressText, FastRecordsLookAtTheClockSeldom) {
    StillHost host;
    ProgressText progress(host);
    for (int n = 1; n <= 100000; ++n)
        progress.record(n);
    EXPECT_LT(host.looks, 100000 / 100);
    EXPECT_EQ(host.progress.size(), 1u);

    host.clock += ProgressText::Interval;
    for (int n = 100001; n <= 100000 + 256; ++n)
        progress.record(n);
    EXPECT_EQ(host.progress.size(), 2u);
}

// Slow records: every one looks at the clock, so none is shown late.
TEST(ProgressText, SlowRecordsAreShownOnTime) {
    ScriptedHost host;
    host.tick = 20ms;
    ProgressText progress(host);
    for (int n = 1; n <= 10; ++n)
        progress.record(n);
    EXPECT_EQ(host.progress, (std::vector<std::string>{progressOf(1), progressOf(3), progressOf(5),
                                                       progressOf(7), progressOf(9)}));
}

TEST(ProgressText, AHostWithoutProgressGetsNoneAndIsNotAsked) {
    struct Silent : StillHost {
        bool showsProgress() const override { return false; }
    } host;
    ProgressText progress(host);
    for (int n = 1; n <= 1000; ++n)
        progress.record(n);
    progress.flush();
    EXPECT_TRUE(host.progress.empty());
    EXPECT_EQ(host.looks, 0);
}

std::string individuals(int n) {
    std::string ged = "0 HEAD\n";
    for (int i = 1; i <= n; ++i)
        ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Name" + std::to_string(i) + "/\n";
    return ged + "0 TRLR\n";
}

// In a run on a still clock: the first record's text, then the one of the
// record before the last (which has none of its own) before the
// completion text.
TEST(ProgressText, ARunShowsTheLastNumberBeforeItsEnd) {
    TempDir dir;
    writeFile(dir.file("viele.ged"), individuals(500));
    StillHost host;
    TextTarget target(dir.file("viele.txt"));
    EXPECT_EQ(runExport(host, {dir.file("viele.ged"), dir.file("viele.txt")}, target),
              RunOutcome::Completed);
    EXPECT_EQ(host.progress, (std::vector<std::string>{progressOf(1), progressOf(499)}));
    EXPECT_EQ(host.lastStatus(), "Ausgabedatei : 500 Datensätze exportiert");
}

// A fatal error while record 200 is written: its number is on the status
// line when the message is shown, although the clock held it back.
TEST(ProgressText, AFatalMessageFollowsTheLastNumber) {
    struct FailingHost : StillHost {
        int reads = 0;
        // Read once as the run starts (are notes or sources wanted?), once
        // for the header, then once for every record.
        FieldSelection checkedBoxes() override {
            if (++reads == 202) throw RuntimeError(err::DeviceIO);
            return StillHost::checkedBoxes();
        }
    };
    TempDir dir;
    writeFile(dir.file("viele.ged"), individuals(300));
    FailingHost host;
    std::string shownAtMessage;
    host.onMessage = [&](const ShownMessage&) { shownAtMessage = host.progress.back(); };
    TextTarget target(dir.file("viele.txt"));
    EXPECT_EQ(runExport(host, {dir.file("viele.ged"), dir.file("viele.txt")}, target),
              RunOutcome::Fatal);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Fehler Nummer 57 in Modul Export_Text Geräte-E/A-Fehler");
    EXPECT_EQ(shownAtMessage, progressOf(200));
}

} // namespace
