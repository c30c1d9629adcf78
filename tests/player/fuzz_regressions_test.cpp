// Lyrics files found by fuzzing the LRC reader, kept as cases.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <string>

#include "player/core/Lrc.h"
#include "player/LyricsView.h"
#include "support/MemoryPeak.h"
#include "support/QtTestApp.h"

namespace {

const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QApplication>);
constexpr size_t kMB = size_t(1) << 20;

size_t RecordTextBytes(const TLrc& lrc) {
    size_t bytes = 0;
    for (const TLrcLine& line : lrc.Lines()) bytes += line.Text.size();
    return bytes;
}

// One 64 KB line holding 16000 times: each time used to copy the whole line, some 4 GB. Times
// inside the text are text now; leading tags still copy the text once each, within the ceiling.
TEST(LrcFuzzRegressions, LongLineFullOfTimesStaysWithinMemory) {
    for (const char* piece : {"1:1 ", "[1:01]"}) {
        std::string text = "[00:01.00]";
        for (int i = 0; i < 16000; ++i) text += piece;
        text += "x";
        TLrc lrc;
        lrc.LoadFromBytes(text + "\r\n[00:02.00]next line\r\n");

        EXPECT_LE(RecordTextBytes(lrc), size_t(16) << 20) << piece;
        ASSERT_TRUE(lrc.IsLoaded());
        ASSERT_GE(lrc.LineCount(), 2);
        EXPECT_EQ(lrc.Lines()[0].Time, 1000);  // the long line's own tag
        EXPECT_EQ(lrc.Lines()[1].Time, 2000);  // the next line still reads
        EXPECT_EQ(lrc.Lines()[1].Text, "next line");
    }
}

TEST(LrcFuzzRegressions, RealRepeatedChorusKeepsEveryTime) {
    std::string text = "[ti:chorus]\n";
    for (int minute = 0; minute < 40; ++minute) text += "[" + std::to_string(10 + minute) + ":00.00]";
    text += "la la la, see you at 9:30\n";
    TLrc lrc;
    lrc.LoadFromBytes(text);
    EXPECT_EQ(lrc.LineCount(), 40);  // forty tags; the time in the text is text
}

// 20 MB of nothing but line breaks used to take a string per empty line: about 1 GB.
TEST(LrcFuzzRegressions, LineBreakFloodCostsAboutItsOwnSize) {
    for (const std::string lineBreak : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(lineBreak.size() == 2 ? "CR LF" : lineBreak == "\r" ? "CR" : "LF");
        std::string text = "[ti:flood]\n[00:01]before";
        while (text.size() < 20 * kMB) text += lineBreak;
        text += "[00:02]after\n";
        TLrc lrc;
        const size_t growth = PeakMemoryGrowth([&] { lrc.LoadFromBytes(text); });
        EXPECT_LT(growth, 100 * kMB);
        ASSERT_EQ(lrc.LineCount(), 2);
        EXPECT_EQ(lrc.Lines()[1].Text, "after");
        EXPECT_EQ(lrc.Head().TagTitle, "flood");
    }
}

// A single line of 2 MB (the most a lyrics file may hold) used to hold up the window for over a
// second each time the lyrics box laid it out: when it came, became current and was passed.
TEST(LrcFuzzRegressions, LongLineIsReadAndDrawnWithoutHoldingTheWindow) {
    std::string line = "[00:01.00]";
    for (int i = 0; line.size() < kMaxLrcFileBytes - 64; ++i) line += i % 7 ? "word " : "字 ";
    const std::string text = "[00:00.50]first\n" + line + "\n[00:02.00]last\n";

    QElapsedTimer clock;
    clock.start();
    TLrc lrc;
    lrc.LoadFromBytes(text);
    TLyricsView view(lrc, nullptr, [] { return std::optional<int64_t>(0); });
    view.SetAreaWidth(600);
    view.SetAreaHeight(300);
    view.PaintWhite();
    view.SetCanvas();
    view.Start();
    for (int64_t t : {600, 1200, 2200}) view.Render(t);  // the long line unplayed, current, played
    view.Stop();

    EXPECT_LT(clock.elapsed(), 1000);  // seconds before; tens of milliseconds now
    ASSERT_EQ(lrc.LineCount(), 3);
    EXPECT_EQ(lrc.Lines()[1].Text.size(), line.size() - 10);  // the document keeps the whole line
}

}  // namespace
