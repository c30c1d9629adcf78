/*
 * Checks the platform helpers that turn dates and times, colours, character sets and integers into
 * text and back. A time is a day count with the time of day as its fraction. Settings text drops
 * the time at midnight and reads back within 1e-9 of a day. The colour and character set readers
 * accept names in any case or numbers, and leave their output untouched when they fail.
 */
#include "platform/DateTime.h"
#include "platform/FontRecord.h"
#include "platform/IntText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

TEST(DateTime, DaysSince1899) {
    TDateTime t = 0;
    ASSERT_TRUE(TextToDateTime("1899-12-30", t));
    EXPECT_EQ(t, 0.0);
    ASSERT_TRUE(TextToDateTime("2000-01-01 12:00:00", t));
    // Noon is half of the 86400 seconds in a day, hence the .5 after the whole days.
    EXPECT_DOUBLE_EQ(t, 36526.5);
    EXPECT_EQ(FormatLogTime(36526.5), "2000-01-01 12:00:00");
    // 0.9 s short of the next minute still prints :59, while in the next case 0.1 ms short of
    // midnight prints the next day's midnight.
    EXPECT_EQ(FormatLogTime(45000.0 + (23 * 3600 + 59 * 60 + 59.9) / 86400), "2023-03-15 23:59:59");
    EXPECT_EQ(FormatLogTime(45000.0 + (86400 - 0.0001) / 86400), "2023-03-16 00:00:00");  // no second 60
    EXPECT_EQ(DateOf(36526.75), 36526.0);
}

TEST(DateTime, SettingsTextRoundTrips) {
    struct Case {
        TDateTime value;
        std::string text;
    } cases[] = {
        {36526.0, "2000-01-01"},  // midnight: no time part
        {36526.5, "2000-01-01 12:00:00"},
        {45351.0 + 1.0 / 86400, "2024-02-29 00:00:01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToText(c.value), c.text);
        TDateTime back = -1;
        ASSERT_TRUE(TextToDateTime(c.text, back)) << c.text;
        EXPECT_NEAR(back, c.value, 1e-9) << c.text;
    }
    TDateTime t = 0;
    // Blanks around the text, a one-digit month, day and hour, and a missing seconds part are all
    // accepted.
    EXPECT_TRUE(TextToDateTime(" 2024-2-9 7:05 ", t));
    EXPECT_EQ(FormatLogTime(t), "2024-02-09 07:05:00");
    // Each is refused: a day that does not exist in that year, month 13, hour 24, text after the
    // date or time, an hour without minutes, and slashes.
    for (const char* bad : {"", "yesterday", "2023-02-29", "2024-13-01", "2024-01-01 24:00:00", "2024-01-01x",
                            "2024-01-01 10", "2024/01/01", "2024-01-01 10:00:00 junk"}) {
        EXPECT_FALSE(TextToDateTime(bad, t)) << bad;
    }
}

TEST(DateTime, NowIsLocalTime) {
    // The expected text comes from localtime_r, so Now must follow the local time zone.
    const std::time_t secs = std::time(nullptr);
    std::tm local{};
    localtime_r(&secs, &local);
    const TDateTime now = Now();
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M", &local);
    EXPECT_EQ(FormatLogTime(now).substr(0, 16), expected);  // may differ only across a minute's edge
}

TEST(FontRecord, ColourNamesAndNumbers) {
    EXPECT_EQ(ColorToString(0xFF0000), "clBlue");
    EXPECT_EQ(ColorToString(static_cast<TColor>(0x80000008)), "clWindowText");
    EXPECT_EQ(ColorToString(0xC0C0C0), "clSilver");
    // Colours without a name print as $ followed by eight hex digits.
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(ColorToString(0x00FF8000), "$00FF8000");

    struct Case {
        std::string text;
        TColor value;
    } cases[] = {
        {"clBlue", 0xFF0000},
        {"CLWINDOWTEXT", static_cast<TColor>(0x80000008)},
        {"clBtnFace", static_cast<TColor>(0x8000000F)},
        {"clMoneyGreen", 0xC0DCC0},
        {"$00FF0000", 0xFF0000},
        {"255", 255},
        {"-1", -1},
        {"0x10", 16},
    };
    for (const auto& c : cases) {
        TColor got = 0;
        ASSERT_TRUE(IdentToColor(c.text, got)) << c.text;
        EXPECT_EQ(got, c.value) << c.text;
    }
    // Both failed reads below must leave this value as it is.
    TColor unchanged = 7;
    EXPECT_FALSE(IdentToColor("clNoSuchColour", unchanged));
    EXPECT_FALSE(IdentToColor("", unchanged));
    EXPECT_EQ(unchanged, 7);
}

TEST(FontRecord, CharacterSets) {
    EXPECT_EQ(CharsetToString(134), "GB2312_CHARSET");
    EXPECT_EQ(CharsetToString(0), "ANSI_CHARSET");
    EXPECT_EQ(CharsetToString(77), "MAC_CHARSET");
    EXPECT_EQ(CharsetToString(99), "99");
    int cs = -5;
    EXPECT_TRUE(IdentToCharset("gb2312_charset", cs));
    EXPECT_EQ(cs, 134);
    EXPECT_TRUE(IdentToCharset("186", cs));
    EXPECT_EQ(cs, 186);
    EXPECT_FALSE(IdentToCharset("$10", cs));  // character sets are decimal
    EXPECT_FALSE(IdentToCharset("Cyrillic", cs));
    // The failed reads kept the last value read.
    EXPECT_EQ(cs, 186);
}

TEST(IntText, DecimalAndHex) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},
        {"-42", true, -42},
        {"+7", true, 7},
        {"$1f", true, 31},
        {"0X1F", true, 31},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"1.5", false, 0},
        {" 1", false, 0},
        {"12a", false, 0},
    };
    // Hex takes any 32-bit pattern, so $FFFFFFFF is -1, while a decimal must fit the signed range.
    // Nothing may come before or after the digits, not even a blank.
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(TextToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
