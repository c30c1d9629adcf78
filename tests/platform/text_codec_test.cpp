/*
 * Tests conversion between UTF-8 and GB18030, the UTF-8 validator, the decoder for file text and
 * the URL encoder for service requests. Bad GBK input must turn into replacement characters that
 * still form valid UTF-8. File text is taken as UTF-8 when it has a BOM or is valid UTF-8, and
 * otherwise as GBK.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, RoundTripsThroughGb18030) {
    const std::string text = "中文 ABC 歌词¥€ 😀 \xF0\x9D\x84\x9E";  // includes characters outside GBK
    const std::string gb = Utf8ToGb18030(text);
    EXPECT_EQ(Gb18030ToUtf8(gb), text);
    EXPECT_EQ(Utf8ToGb18030("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Gb18030ToUtf8("\xD6\xD0\xCE\xC4"), "中文");
}

// A byte that cannot start a character, or a lead byte with no usable trail, becomes one U+FFFD,
// and decoding resumes at the next byte. FF FF therefore gives two replacements, and 81 followed
// by a space keeps the space.
TEST(TextCodec, InvalidGbkBytesBecomeOneReplacementEach) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\xFF\xFF"
         "abc",
         fffd + fffd + "abc"},
        {"a\xD6", "a" + fffd},  // lead byte cut off at the end
        {"\x81"
         " A"
         "\xD6\xD0",
         fffd + " A中"},  // a bad pair loses only its first byte
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string got = Gb18030ToUtf8(c.in);
        EXPECT_EQ(got, c.out);
        EXPECT_TRUE(IsValidUtf8(got));
    }
}

TEST(TextCodec, Utf8Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"中文", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\x80", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE4\xB8", false},          // cut off
        {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// A UTF-8 BOM is stripped. D6 D0 is not valid UTF-8, so the text is read as GBK and becomes 中.
TEST(TextCodec, FileTextIsUtf8OrGbk) {
    EXPECT_EQ(DecodeFileText("\xEF\xBB\xBF"
                             "[00:01]中"),
              "[00:01]中");
    EXPECT_EQ(DecodeFileText("[00:01]中"), "[00:01]中");
    EXPECT_EQ(DecodeFileText("[00:01]\xD6\xD0"), "[00:01]中");
}

// Non-ASCII text becomes percent-encoded GBK bytes, e.g. 中文 becomes %D6%D0%CE%C4. Spaces and tabs
// are escaped, and a % without two hex digits after it becomes %25. ~ - _ . ? = & # pass through.
TEST(TextCodec, UrlEncodingForTheService) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"http://h/s?key=中文&lm=0", "http://h/s?key=%D6%D0%CE%C4&lm=0"},
        {"http://h/a b\tc", "http://h/a%20b%09c"},
        {"http://h/x%20y%zz%4", "http://h/x%20y%25zz%254"},  // escapes kept, a lone % encoded
        {"http://h/~a-b_c.mp3?x=1#f", "http://h/~a-b_c.mp3?x=1#f"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeUrlForService(c.in), c.out);
}
