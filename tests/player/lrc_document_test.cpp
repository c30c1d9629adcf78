/*
 * Checks the lyrics document through its public calls: each test loads text with LoadFromBytes or
 * a file with Load, then compares the (time, text) records that RecordsOf takes from Lines() with
 * what it expects. The parse table covers time tag forms, where tags may stand, line endings and a
 * stop at NUL. The other tests cover header tags and the offset, what a reload replaces, when a
 * document counts as loaded, whole-document shifts, time formatting, and saving and loading files
 * with encodings and a size ceiling. Every test builds its own TLrc, so no state passes from one
 * test to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/Lrc.h"
#include "support/TempFolder.h"

namespace {

// A parsed line reduced to its time in milliseconds and its text; the defaulted == lets whole
// vectors be compared with EXPECT_EQ.
struct Record {
    int32_t time;
    std::string text;
    bool operator==(const Record&) const = default;
};

// Keeps the order Lines() gives, so the expected vectors also check sorting:
// "[00:20.00][00:10.00]Text" must come out as 10000 before 20000.
std::vector<Record> RecordsOf(const TLrc& lrc) {
    std::vector<Record> out;
    for (const auto& l : lrc.Lines()) out.push_back({l.Time, l.Text});
    return out;
}

// gtest finds this through argument-dependent lookup, since it shares Record's namespace, so a
// failed comparison prints records as 12340:"x".
void PrintTo(const Record& r, std::ostream* os) {
    *os << r.time << ":\"" << r.text << "\"";
}

// name becomes the test name through the lambda at the end of INSTANTIATE_TEST_SUITE_P, so it must
// be unique and use only letters, digits and underscores.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<Record> records;
};

class LrcParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LrcParse, GivesRecordsInTimeOrder) {
    TLrc lrc;
    lrc.LoadFromBytes(GetParam().text);
    EXPECT_EQ(RecordsOf(lrc), GetParam().records);
}

// Times are minutes*60000 + seconds*1000 + the fraction as part of a second: "[01:02.345]" is
// 60000+2000+345 = 62345, "[00:12.5]" is 12500, "[00:12.34]" is 12340, and FortyDigitFraction
// shows that only three fraction digits count (1.123… s gives 1123). Cases with no expected
// records give no timed line at all.
INSTANTIATE_TEST_SUITE_P(
    Table, LrcParse,
    ::testing::Values(
        ParseCase{"Hundredths", "[00:12.34]x", {{12340, "x"}}}, ParseCase{"Tenths", "[00:12.5]x", {{12500, "x"}}},
        ParseCase{"Milliseconds", "[01:02.345]x", {{62345, "x"}}}, ParseCase{"ShortFields", "[1:2]x", {{62000, "x"}}},
        ParseCase{"SecondsAbove59", "[00:75]x", {{75000, "x"}}}, ParseCase{"EmptyFraction", "[00:03.]x", {{3000, "x"}}},
        ParseCase{"TwoTags", "[00:20.00][00:10.00]Text", {{10000, "Text"}, {20000, "Text"}}},
        ParseCase{"TagOnly", "[00:10.00]", {{10000, "------"}}},
        ParseCase{"LeadingBlanksKept", "[00:10.00]  word", {{10000, "  word"}}},
        // Only tags at the start of a line, one after another, are times; the rest is text.
        ParseCase{"TimeInsideText", "[00:10.00]see you at 9:30 [00:20]", {{10000, "see you at 9:30 [00:20]"}}},
        ParseCase{"TextBetweenTags", "[00:10]a[00:20]b", {{10000, "a[00:20]b"}}},
        ParseCase{"TagAfterBlank", " [00:10]x", {}},
        ParseCase{"TimeInHeaderValue", "[ti:see you at [9:30]]\n[00:01]x", {{1000, "x"}}},
        ParseCase{"ColonBeforeFraction", "[01:02:03]x", {}}, ParseCase{"ThreeMinuteDigitsIsNoTag", "[100:02]x", {}},
        ParseCase{"KeepsCase", "[00:01]Hello 世界 ÄB", {{1000, "Hello 世界 ÄB"}}},
        ParseCase{"EqualTimesSwapped", "[00:05.00]A\n[00:05.00]B", {{5000, "B"}, {5000, "A"}}},
        ParseCase{"LineEndings", "[00:03]c\r[00:01]a\r\n[00:02]b\n", {{1000, "a"}, {2000, "b"}, {3000, "c"}}},
        ParseCase{"StopsAtNul", std::string("[00:01]a\n[00:02]b\0[00:03]c", 26), {{1000, "a"}, {2000, "b"}}},
        ParseCase{"FortyDigitFraction", "[00:01.1234567890123456789012345678901234567890]x", {{1123, "x"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Header tags match in any case and only the first of a kind is kept ("My Song", not "second"); a
// value that spans a newline comes back with the break as \r\n.
TEST(LrcHeader, TagsAnyCaseFirstOccurrenceAndOffsetSign) {
    TLrc lrc;
    lrc.LoadFromBytes(
        "[TI:My Song]\n[ti:second]\n[Ar:Someone]\n[al:Album\nacross]\n[by:me]\n[offset:-500]\n"
        "[00:01]a\n");
    EXPECT_EQ(lrc.Head().TagTitle, "My Song");
    EXPECT_EQ(lrc.Head().TagArtist, "Someone");
    EXPECT_EQ(lrc.Head().TagAlbum, "Album\r\nacross");
    EXPECT_EQ(lrc.Head().TagBy, "me");
    EXPECT_EQ(lrc.Head().TagOffset, -500);
    // A negative offset shows the lyrics later: the last line becomes current at 1.5 s.
    EXPECT_EQ(lrc.EndTime(), 1500);
    EXPECT_EQ(lrc.LineCount(), 1);
}

// Raw offset values: a leading blank and a plus sign are accepted, while letters, trailing junk,
// an empty value or a number beyond int32 give 0; INT32_MIN itself is kept.
TEST(LrcHeader, OffsetValues) {
    struct {
        const char* value;
        int32_t offset;
    } cases[] = {
        {"500", 500}, {" +250", 250}, {"-1", -1},         {"abc", 0},
        {"12ab", 0},  {"", 0},        {"99999999999", 0}, {"-2147483648", INT32_MIN},
    };
    for (const auto& c : cases) {
        TLrc lrc;
        lrc.LoadFromBytes(std::string("[offset:") + c.value + "]\n[00:10]a\n[01:00]b\n");
        EXPECT_EQ(lrc.Head().TagOffset, c.offset) << c.value;
    }
}

// ShownAt and EndTime subtract the offset, 10000 - 500 = 9500 and 20000 - 500 = 19500, while
// Lines() keeps the written time; with -500 above, 1000 - (-500) = 1500.
TEST(LrcHeader, PositiveOffsetShowsLinesEarlier) {
    TLrc lrc;
    lrc.LoadFromBytes("[offset:500]\n[00:10]a\n[00:20]b\n");
    EXPECT_EQ(lrc.ShownAt(0), 9500);
    EXPECT_EQ(lrc.EndTime(), 19500);
    EXPECT_EQ(lrc.Lines()[0].Time, 10000);  // the time as written; the offset stays apart
}

// A second load clears the header (offset 0, empty title), the lines and the raw text; EXPECT_NE
// only asks Revision to differ, not to grow.
TEST(LrcLoad, EachLoadReplacesEverything) {
    TLrc lrc;
    lrc.LoadFromBytes("[ti:one][offset:500]\n[00:01]a\n[00:02]b\n");
    const uint64_t revision = lrc.Revision();
    lrc.LoadFromBytes("[00:04]c\n");
    EXPECT_EQ(lrc.Head().TagOffset, 0);
    EXPECT_EQ(lrc.Head().TagTitle, "");
    EXPECT_EQ(RecordsOf(lrc), (std::vector<Record>{{4000, "c"}}));
    // RawLines holds the source lines as written, without their line endings.
    EXPECT_EQ(lrc.RawLines(), (std::vector<std::string>{"[00:04]c"}));
    EXPECT_NE(lrc.Revision(), revision);
}

// IsLoaded is false for header-only or empty text, text with no tags, a lone line at time zero,
// and a line that a positive offset moves before zero (3000 - 5000 < 0).
TEST(LrcLoad, DocumentsThatDoNotCountAsLoaded) {
    const char* texts[] = {
        "[ti:only a header]\n[ar:nobody]\n",
        "[00:00.00]start\n",
        "no tags at all",
        "",
        "[offset:5000]\n[00:03]ends before the song starts\n",
    };
    for (const char* text : texts) {
        TLrc lrc;
        lrc.LoadFromBytes(text);
        EXPECT_FALSE(lrc.IsLoaded()) << text;
    }
}

// Two stress inputs: 200000 bytes from a fixed seed, the same on every run, must parse with no
// negative time; 2^20 'x' between two tags stays one line whose text keeps the trailing "[00:02]",
// so its size is 2^20 + 7.
TEST(LrcLoad, BadInputNeverCrashes) {
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        // uint32_t arithmetic wraps modulo 2^32, which is defined, and bits 16 to 23 give each
        // byte.
        seed = seed * 1103515245 + 12345;
        garbage += static_cast<char>((seed >> 16) & 0xFF);
    }
    TLrc lrc;
    lrc.LoadFromBytes(garbage);
    for (const auto& l : lrc.Lines()) EXPECT_GE(l.Time, 0);

    std::string longLine = "[00:01]";
    longLine.append(1 << 20, 'x');
    longLine += "[00:02]";
    lrc.LoadFromBytes(longLine);
    ASSERT_EQ(lrc.LineCount(), 1);
    EXPECT_EQ(lrc.Lines()[0].Text.size(), (1u << 20) + 7);
}

// Delay(300) moves 1000 and 2000 to 1300 and 2300 but leaves the last line at 3000; Advance(1500)
// subtracts only from lines later than 1500 (2000 -> 500, 3000 -> 1500) and keeps the order, so
// 1000 stays first.
TEST(LrcShift, DelayAndAdvanceAsWholes) {
    const char* text = "[00:01]a\n[00:02]b\n[00:03]c\n";
    auto times = [](const TLrc& l) {
        std::vector<int32_t> t;
        for (const auto& r : l.Lines()) t.push_back(r.Time);
        return t;
    };
    TLrc lrc;
    lrc.LoadFromBytes(text);
    lrc.Delay(300);  // the last line stays: it may not pass the end
    EXPECT_EQ(times(lrc), (std::vector<int32_t>{1300, 2300, 3000}));

    lrc.LoadFromBytes(text);
    lrc.Advance(1500);  // lines at or before the amount keep their time
    EXPECT_EQ(times(lrc), (std::vector<int32_t>{1000, 500, 1500}));

    lrc.LoadFromBytes(text);
    // 99 forward and back cancel, and the huge unsigned amounts made from -300 change nothing, so
    // the times end where they began.
    lrc.Delay(99);
    lrc.Advance(99);
    lrc.Delay(static_cast<uint32_t>(-300));  // a negative amount typed by the user
    lrc.Advance(static_cast<uint32_t>(-300));
    EXPECT_EQ(times(lrc), (std::vector<int32_t>{1000, 2000, 3000}));
    EXPECT_EQ(lrc.EndTime(), 3000);
}

// Times print as mm:ss.mmm with zero padding and minutes never roll into hours: 62*60000 + 3456 ms
// prints as 62:03.456.
TEST(LrcFormat, TimesWithZeroPadding) {
    EXPECT_EQ(FormatLrcTime(0), "00:00.000");
    EXPECT_EQ(FormatLrcTime(5005), "00:05.005");
    EXPECT_EQ(FormatLrcTime(62050), "01:02.050");
    EXPECT_EQ(FormatLrcTime(62 * 60000 + 3456), "62:03.456");
}

// Saving writes every header tag, empty ones too, with CRLF endings and three-digit fractions
// ("[00:12.5]" becomes "[00:12.500]"); loading the file gives back the records, artist, offset and
// the path as SourceName.
TEST(LrcFiles, SaveAndLoadRoundTrip) {
    TempFolder dir;
    TLrc lrc;
    lrc.LoadFromBytes("[ar:Singer][offset:-20]\n[00:12.5]first 歌\n[01:02.05]second\n[00:75]third\n[00:30]\n");
    const std::string path = dir.File("song.lrc");
    lrc.SaveToFile(path);

    const std::string written = TempFolder::Read(path);
    // rfind from position 0 can only match at the start, so this checks that the file begins with
    // these lines.
    EXPECT_EQ(written.rfind("[ti:]\r\n[ar:Singer]\r\n[al:]\r\n[by:]\r\n[offset:-20]\r\n[00:12.500]first 歌\r\n", 0), 0u)
        << written;

    TLrc back;
    back.Load(path);
    EXPECT_EQ(RecordsOf(back), RecordsOf(lrc));
    EXPECT_EQ(back.Head().TagArtist, "Singer");
    EXPECT_EQ(back.Head().TagOffset, -20);
    EXPECT_EQ(back.SourceName(), path);
}

// A GBK file comes back as UTF-8 text in both the title and the lines, and a UTF-8 byte order mark
// does not end up in the first line's tag.
TEST(LrcFiles, GbkAndUtf8WithBom) {
    TempFolder dir;
    TLrc lrc;
    // "[00:01]你好" in GBK: 你 C4E3, 好 BAC3.
    lrc.Load(dir.Write("gbk.lrc", "[ti:\xC4\xE3]\r\n[00:01]\xC4\xE3\xBA\xC3\r\n"));
    EXPECT_EQ(RecordsOf(lrc), (std::vector<Record>{{1000, "你好"}}));
    EXPECT_EQ(lrc.Head().TagTitle, "你");

    lrc.Load(dir.Write("bom.lrc", "\xEF\xBB\xBF[00:02]你好\n"));
    EXPECT_EQ(RecordsOf(lrc), (std::vector<Record>{{2000, "你好"}}));
}

// A failed Load, on a missing path or on a folder, throws TLrcError and keeps the earlier lines;
// saving into a folder that does not exist throws too.
TEST(LrcFiles, UnreadableFileLeavesTheDocument) {
    TempFolder dir;
    TLrc lrc;
    lrc.LoadFromBytes("[00:01]kept\n");
    EXPECT_THROW(lrc.Load(dir.File("missing.lrc")), TLrcError);
    EXPECT_THROW(lrc.Load(dir.Path()), TLrcError);
    EXPECT_EQ(RecordsOf(lrc), (std::vector<Record>{{1000, "kept"}}));
    EXPECT_THROW(lrc.SaveToFile(dir.File("no/such/folder/x.lrc")), TLrcError);
}

// kMaxLrcFileBytes is inclusive: a file padded with newlines to exactly that size loads, and one
// byte more throws TLrcError and leaves the document as it was.
TEST(LrcFiles, FilesOverTheCeilingAreUnreadable) {
    TempFolder dir;
    const std::string lyrics = "[00:03]song\n";
    const std::string atCeiling = dir.Write("at.lrc", lyrics + std::string(kMaxLrcFileBytes - lyrics.size(), '\n'));
    const std::string over = dir.Write("over.lrc", lyrics + std::string(kMaxLrcFileBytes - lyrics.size() + 1, '\n'));
    TLrc lrc;
    lrc.Load(atCeiling);
    EXPECT_EQ(RecordsOf(lrc), (std::vector<Record>{{3000, "song"}}));
    lrc.LoadFromBytes("[00:01]kept\n");
    EXPECT_THROW(lrc.Load(over), TLrcError);
    EXPECT_EQ(RecordsOf(lrc), (std::vector<Record>{{1000, "kept"}}));
}

}  // namespace
