// Lyrics files found by fuzzing the LRC reader, kept as cases.
#include <gtest/gtest.h>

#include <string>

#include "player/Lrc.h"

namespace {

size_t RecordTextBytes(const TLrc& lrc) {
    size_t bytes = 0;
    for (const TLrcLine& line : lrc.Lines()) bytes += line.Text.size();
    return bytes;
}

// One 64 KB line holding 16000 times: each time used to copy the whole line, some 4 GB.
TEST(LrcFuzzRegressions, LongLineFullOfTimesStaysWithinMemory) {
    std::string text = "[00:01.00]";
    for (int i = 0; i < 16000; ++i) text += "1:1 ";
    TLrc lrc;
    lrc.LoadFromBytes(text + "\r\n[00:02.00]next line\r\n");

    EXPECT_LE(RecordTextBytes(lrc), size_t(16) << 20);
    ASSERT_TRUE(lrc.IsLoaded());
    ASSERT_GE(lrc.LineCount(), 3);
    EXPECT_EQ(lrc.Lines()[0].Time, 1000);             // the long line's own tag
    EXPECT_EQ(lrc.Lines()[1].Time, 2000);             // the next line still reads
    EXPECT_EQ(lrc.Lines()[1].Text, "next line");
    EXPECT_EQ(lrc.Lines().back().Time, 61000);        // "1:1" inside the text: 1 minute 1 second
}

TEST(LrcFuzzRegressions, RealRepeatedChorusKeepsEveryTime) {
    std::string text = "[ti:chorus]\n";
    for (int minute = 0; minute < 40; ++minute) text += "[" + std::to_string(10 + minute) + ":00.00]";
    text += "la la la, see you at 9:30\n";
    TLrc lrc;
    lrc.LoadFromBytes(text);
    EXPECT_EQ(lrc.LineCount(), 41);   // forty tags and the time in the text
}

}  // namespace
