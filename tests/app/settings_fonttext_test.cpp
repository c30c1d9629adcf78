// The one-line font text form and the strict number conversions the settings use.
#include <gtest/gtest.h>

#include "app/FontText.h"
#include "app/StrConvert.h"

namespace {

// Every field holds a value no case writes by default, so each expected text shows which fields
// the case changed and which it kept.
TFontRecord Styled() {
    TFontRecord f;
    f.Name = "Courier";
    f.Size = 11;
    f.Style = fsUnderline;
    f.Pitch = TFontPitch::fpVariable;
    f.Color = 0x00112233;
    f.Charset = 134;
    return f;
}

TEST(FontText, DefaultsWriteTheirNamedForms) {
    TFontRecord f;
    // clBlue reads as 0x00FF0000 because colours are stored blue-high, and GB2312_CHARSET reads as
    // 134; FontToText writes both back by name.
    TextToFont("宋体,30,,0,clBlue,GB2312_CHARSET", f);
    EXPECT_EQ(f.Name, "宋体");
    EXPECT_EQ(f.Size, 30);
    EXPECT_EQ(f.Style, 0u);
    EXPECT_EQ(f.Pitch, TFontPitch::fpDefault);
    EXPECT_EQ(f.Color, 0x00FF0000);
    EXPECT_EQ(f.Charset, 134);
    EXPECT_EQ(FontToText(f), "宋体,30,,0,clBlue,GB2312_CHARSET");
}

TEST(FontText, UnnamedColourAndCharsetWriteAsNumbers) {
    TFontRecord f = Styled();
    f.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    f.Pitch = TFontPitch::fpFixed;
    f.Charset = 3;
    const std::string text = FontToText(f);
    // Style is written as the letters B, I, U, S in that order, and pitch fpFixed as 2. A colour
    // with no name becomes $ plus eight hex digits, and charset 3 stays a number.
    EXPECT_EQ(text, "Courier,11,BIUS,2,$00112233,3");
    TFontRecord back;
    TextToFont(text, back);
    EXPECT_EQ(FontToText(back), text);
}

TEST(FontText, FieldsApplyInOrderAndAbsentOnesKeepTheirValues) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Commas and semicolons both separate fields, and surrounding spaces and tabs are trimmed.
    // Style letters may come in any case or order ("sub" gives BUS), and fields past the sixth are
    // ignored. An empty or unreadable size, pitch or charset keeps its old value, but a style
    // field replaces the style, dropping letters it does not know ("xyz" gives none). A colour of
    // 255 reads as clRed.
    const Case cases[] = {
        {"Arial", "Arial,11,U,1,$00112233,GB2312_CHARSET"},
        {"Arial;14;bi;2;$00FF0000;0", "Arial,14,BI,2,clBlue,ANSI_CHARSET"},
        {"Arial,14,sub,1,clRed,GB2312_CHARSET,extra,999", "Arial,14,BUS,1,clRed,GB2312_CHARSET"},
        {" Arial , 16 ,\tB\t, 2 , 255 , 134 ", "Arial,16,B,2,clRed,GB2312_CHARSET"},
        {",20", "Courier,20,U,1,$00112233,GB2312_CHARSET"},
        {"Arial,", "Arial,11,U,1,$00112233,GB2312_CHARSET"},
        {"Arial,,", "Arial,11,U,1,$00112233,GB2312_CHARSET"},
        {"Arial,big,xyz,9,clBlue,NOPE", "Arial,11,,1,clBlue,GB2312_CHARSET"},
        {"", "Courier,11,U,1,$00112233,GB2312_CHARSET"},
    };
    // Each case starts from a fresh Styled record, so no case sees another's changes.
    for (const Case& c : cases) {
        TFontRecord f = Styled();
        TextToFont(c.text, f);
        EXPECT_EQ(FontToText(f), c.expected) << '"' << c.text << '"';
    }
}

TEST(FontText, ColourThatDoesNotConvertIsAnError) {
    for (const char* colour : {"purple", "", "$XYZ"}) {
        TFontRecord f = Styled();
        try {
            // Fields are applied one by one, so the name is set before the colour throws, and the
            // charset after it is never reached.
            TextToFont(std::string("Arial,14,B,0,") + colour + ",0", f);
            ADD_FAILURE() << "no error for " << colour;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + colour + "' is not a valid integer value");
        }
        EXPECT_EQ(f.Name, "Arial");  // fields before the colour are applied
        EXPECT_EQ(f.Color, 0x00112233);
        EXPECT_EQ(f.Charset, 134);
    }
}

TEST(StrConvert, AcceptsOnlyWholeNumbers) {
    // Leading zeros are read as decimal, not octal, while $ and 0x mark hex.
    EXPECT_EQ(StrToInt("08080"), 8080);
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_DOUBLE_EQ(StrToFloat("3.0"), 3.0);
    EXPECT_DOUBLE_EQ(StrToFloat("3."), 3.0);
    EXPECT_DOUBLE_EQ(StrToFloat(".5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("1e2"), 100.0);
    // Only plain decimal forms pass: a comma decimal, nan, inf and hex floats are all rejected.
    for (const char* bad : {"", ".", "1.2.3", "abc", "1,5", "nan", "inf", "0x1p3"}) {
        try {
            StrToFloat(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid floating point value");
        }
    }
    // 99999999999 is out of int range, and 1.0 is not a whole number, so both throw.
    for (const char* bad : {"", "12a", "99999999999", "$", "1.0"}) EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

}  // namespace
