// A stored font and colour as Qt draws them.
#include <QtTest>

#include "widgets/FontConvert.h"

class FontConvertTest : public QObject {
    Q_OBJECT
private slots:
    // TColor keeps red in the low byte and blue in the third: 0x00336699 gives red 0x99, green
    // 0x66, blue 0x33, and FromQColor packs it back the same way.
    void coloursAreBgr() {
        QCOMPARE(ToQColor(0x00FF0000), QColor(0, 0, 255));
        QCOMPARE(ToQColor(0x000000FF), QColor(255, 0, 0));
        QCOMPARE(ToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
        QCOMPARE(FromQColor(QColor(0x99, 0x66, 0x33)), TColor(0x00336699));
    }
    void systemColoursResolveForAWhiteCanvas() {
        TColor windowText = 0, window = 0;
        QVERIFY(IdentToColor("clWindowText", windowText));
        QCOMPARE(ToQColor(windowText), QColor(Qt::black));
        // clWindowText must resolve; clWindow is compared only when IdentToColor knows it.
        if (IdentToColor("clWindow", window)) QCOMPARE(ToQColor(window), QColor(Qt::white));
    }
    void recordToQFont() {
        TFontRecord r;
        r.Name = "DejaVu Sans Mono";
        r.Size = 14;
        r.Style = fsBold | fsUnderline;
        r.Pitch = TFontPitch::fpFixed;
        QFont f = ToQFont(r);
        QCOMPARE(f.family(), QString("DejaVu Sans Mono"));
        QCOMPARE(f.pointSize(), 14);
        QVERIFY(f.bold() && f.underline() && !f.italic() && !f.strikeOut());
        QVERIFY(f.fixedPitch());
    }
    // QFont holds no colour or charset, so ApplyQFont must leave those record fields as they were.
    void qfontToRecordKeepsColourAndCharset() {
        TFontRecord r;
        r.Color = 0x00FF0000;
        r.Charset = 134;
        QFont f;
        f.setFamilies({"Sans"});
        f.setPixelSize(12);
        f.setItalic(true);
        f.setStrikeOut(true);
        ApplyQFont(f, r);
        QCOMPARE(r.Name, std::string("Sans"));
        // A pixel size is turned into points: 12 px × 72 / 96 = 9.
        QCOMPARE(r.Size, 9);  // 12 px at 96 dpi
        QCOMPARE(r.Style, unsigned(fsItalic | fsStrikeOut));
        QCOMPARE(r.Pitch, TFontPitch::fpDefault);
        QCOMPARE(r.Color, TColor(0x00FF0000));
        QCOMPARE(r.Charset, 134);
        // With a point size set, that size is copied directly: 20 stays 20.
        f.setPointSize(20);
        ApplyQFont(f, r);
        QCOMPARE(r.Size, 20);
    }
};

QTEST_MAIN(FontConvertTest)
#include "settings_fontconvert_qtest.moc"
