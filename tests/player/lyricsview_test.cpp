// The lyrics box drawn off screen against a clock the test sets, and its popup menu commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QWidget>

#include "support/QtTestApp.h"
#include "player/core/Lrc.h"
#include "player/LyricsView.h"
#include "player/LyricsViewMenu.h"
#include "widgets/Dialogs.h"
#include "widgets/FontConvert.h"

namespace {

// Registered during static initialisation, before any test runs, so every test can make widgets
// and measure fonts.
const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QApplication>);

// Red goes in the low byte: Rgb(200, 0, 0) is 200 and Rgb(0, 0, 255) is 255 << 16.
TColor Rgb(int r, int g, int b) {
    return TColor(r | g << 8 | b << 16);
}

// Every font here shares one face, so only size, colour and style differ between them; the pixel
// size is stored negated in Size.
TFontRecord Font(int pixels, TColor color, unsigned style = 0) {
    TFontRecord f;
    f.Name = "WenQuanYi Micro Hei";
    f.Size = -pixels;
    f.Color = color;
    f.Style = style;
    return f;
}

// The distance between line tops, the font height plus 5 pixels; the scroll expectations below are
// multiples of it.
int Pitch(const TFontRecord& f) {
    return QFontMetrics(ToQFont(f)).height() + 5;
}

// Rows of the image that hold any non-white pixel.
std::vector<int> InkRows(const QImage& image) {
    // Each row is added at most once because the inner loop breaks at its first non-white pixel.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// The outermost columns holding any non-white pixel; an all-white image gives {width, -1}.
std::pair<int, int> InkColumns(const QImage& image) {
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// The clock lambda returns now, which Frame sets before Tick, and the font source returns fonts,
// so a test can change either between frames. Members are built in declaration order, so lrc, box,
// now and fonts exist before view is built from them.
class LyricsView : public ::testing::Test {
protected:
    void SetUp() override {
        lrc.LoadFromBytes("[00:10]国国国\n[00:12]国国\n[00:20]国\n");
        box.resize(610, 300);
        box.show();
        view.SetFontSource([this] { return fonts; });
    }
    // The view reads the time only through the lambda, so a Tick called directly repeats the last
    // time set here.
    void Frame(int64_t t) {
        now = t;
        view.Tick();
    }

    TLrc lrc;
    QWidget box;
    std::optional<int64_t> now = 0;
    TLrcFonts fonts{Font(20, Rgb(200, 0, 0)), Font(20, Rgb(0, 0, 255)), Font(20, Rgb(0, 128, 0))};
    TLyricsView view{lrc, &box, [this] { return now; }};
};

// Before 10000 ms, the first line's time, CurrentLine is -1, the scroll stays at half the
// 300-pixel height (150) and the frame at 9999 equals the frame at 0; the first ink lies within
// one pitch below 150.
TEST_F(LyricsView, BeforeTheFirstTimeNothingMovesAndTheFirstLineStartsAtTheMiddle) {
    view.StartOnBox();
    EXPECT_EQ(view.AreaWidth(), 600);
    EXPECT_EQ(view.AreaHeight(), 300);
    Frame(0);
    const QImage first = view.Frame();
    Frame(9999);
    EXPECT_EQ(view.CurrentLine(), -1);
    EXPECT_EQ(view.ScrollY(), 150);
    EXPECT_EQ(view.Frame(), first);
    const auto rows = InkRows(view.Frame());
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 150);
    EXPECT_LT(rows.front(), 150 + Pitch(fonts.unplayed));
    // The box shows the frame, and white beside it.
    const QImage shown = box.grab().toImage().convertToFormat(view.Frame().format());
    EXPECT_EQ(shown.copy(0, 0, 600, 300), view.Frame());
    EXPECT_EQ(shown.pixelColor(605, 150), QColor(Qt::white));
}

// The scroll moves linearly between line times. At 11000, halfway from 10000 to 12000, it is 150 -
// pitch/2; halfway from 12000 to 20000 is 16000, giving 150 - 1.5 pitch. After the last line it
// stays at 150 - 2 pitch and the view keeps running.
TEST_F(LyricsView, ScrollsOnePitchPerLineAndTheLastLineStaysCurrent) {
    view.StartOnBox();
    const double pitch = Pitch(fonts.unplayed);
    struct {
        int64_t t;
        int line;
        double scroll;
    } steps[] = {
        {10000, 0, 150},
        {11000, 0, 150 - pitch / 2},
        {12000, 1, 150 - pitch},
        {16000, 1, 150 - pitch * 1.5},
        {20000, 2, 150 - 2 * pitch},
        {600000, 2, 150 - 2 * pitch},
    };
    for (const auto& s : steps) {
        Frame(s.t);
        EXPECT_EQ(view.CurrentLine(), s.line) << s.t;
        EXPECT_DOUBLE_EQ(view.ScrollY(), s.scroll) << s.t;
    }
    EXPECT_TRUE(view.Running());
    EXPECT_FALSE(view.Finished());
}

// The current line's colour fades from the red font to the playing font's blue by the share of the
// line played; at half, (200,0,0) and (0,0,255) give (100,0,127), the 127.5 cut down.
TEST_F(LyricsView, CurrentLineColourHalfwayBetweenTheFonts) {
    fonts.playing = Font(40, Rgb(0, 0, 255), fsBold);
    view.StartOnBox();
    Frame(11000);  // halfway through the first line's two seconds
    // The darkest pixel of the current line is one the glyphs cover fully: the fade colour itself.
    const int top = static_cast<int>(view.ScrollY());
    QColor darkest = Qt::white;
    // Only the current line's band is scanned, from its top (the scroll) for the pitch less its
    // 5-pixel gap.
    for (int y = std::max(top, 0); y < top + Pitch(fonts.playing) - 5; ++y)
        for (int x = 0; x < view.Frame().width(); ++x) {
            const QColor c = view.Frame().pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue()) darkest = c;
        }
    EXPECT_EQ(darkest, QColor(100, 0, 127));
}

// A frame at an unchanged time repeats the picture, and a clock with no value draws nothing while
// the view keeps running; the scroll moves again once time advances.
TEST_F(LyricsView, PauseHoldsThePicture) {
    view.StartOnBox();
    Frame(11000);
    const QImage paused = view.Frame();
    const double scroll = view.ScrollY();
    for (int i = 0; i < 3; ++i) Frame(11000);  // the player's position stands still
    EXPECT_EQ(view.Frame(), paused);
    EXPECT_EQ(view.ScrollY(), scroll);
    now.reset();  // nothing plays: no frame, the picture stays
    view.Tick();
    EXPECT_EQ(view.Frame(), paused);
    EXPECT_TRUE(view.Running());
    Frame(11500);
    EXPECT_LT(view.ScrollY(), scroll);
}

// The area takes the box's new size with no scroll change at the same time, and lines are centred,
// so the ink's midpoint sits near 810 / 2 = 405.
TEST_F(LyricsView, ResizeKeepsTheScrollAndCentresOnTheNewWidth) {
    view.StartOnBox();
    Frame(11000);
    const double scroll = view.ScrollY();
    box.resize(810, 400);  // the view follows the box
    EXPECT_EQ(view.AreaWidth(), 810);
    EXPECT_EQ(view.AreaHeight(), 400);
    Frame(11000);
    EXPECT_EQ(view.ScrollY(), scroll);
    const auto [left, right] = InkColumns(view.Frame());
    EXPECT_NEAR((left + right) / 2.0, 405, 3);
}

// A view started on a hidden box takes the box's size then, so the scroll is 30 / 2 = 15; once the
// box shows 300 high, the next frame puts the middle at 150.
TEST_F(LyricsView, StartedOnAHiddenBoxTheLinesStandAtTheMiddleOnceItShows) {
    box.hide();
    box.resize(100, 30);  // a tab page never shown keeps the size of its form
    view.StartOnBox();
    Frame(5000);
    EXPECT_EQ(view.ScrollY(), 15);
    box.resize(610, 300);
    box.show();
    Frame(5000);
    EXPECT_EQ(view.ScrollY(), 150);
    const auto rows = InkRows(view.Frame());
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 150);
}

// Fonts are read from the font source at each frame, so a larger played font moves the scroll to
// 150 minus its own pitch at once.
TEST_F(LyricsView, AFontChangedInTheSettingsShowsAtTheNextFrame) {
    view.StartOnBox();
    Frame(12000);
    EXPECT_DOUBLE_EQ(view.ScrollY(), 150 - Pitch(fonts.played));
    fonts.played = Font(40, Rgb(0, 128, 0));
    Frame(12000);
    EXPECT_DOUBLE_EQ(view.ScrollY(), 150 - Pitch(fonts.played));
}

// A view over lyrics that are not loaded finishes at its first Tick, not at Start; a view whose
// document is loaded again under it finishes at the next frame.
TEST_F(LyricsView, EndsForLyricsNotLoadedOrReplaced) {
    TLrc empty;
    TLyricsView idle(empty, nullptr, [] { return std::optional<int64_t>(1000); });
    idle.SetAreaWidth(100);
    idle.SetAreaHeight(100);
    idle.Start();
    EXPECT_FALSE(idle.Finished());
    idle.Tick();
    EXPECT_TRUE(idle.Finished());
    EXPECT_FALSE(idle.Running());

    view.StartOnBox();
    Frame(11000);
    lrc.LoadFromBytes("[00:01]other song\n");
    Frame(11300);
    EXPECT_TRUE(view.Finished());
}

// With a null box the view still schedules its own frames: the test only runs the event loop and
// counts clock reads for up to 10 s. Stop ends running without marking the view finished.
TEST_F(LyricsView, FramesFollowByThemselves) {
    int asked = 0;
    TLyricsView timed(lrc, nullptr, [&] {
        ++asked;
        return std::optional<int64_t>(10000 + asked * 300);
    });
    timed.SetFontSource([this] { return fonts; });
    timed.SetAreaWidth(200);
    timed.SetAreaHeight(100);
    timed.Start();
    QElapsedTimer clock;
    clock.start();
    while (asked < 3 && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_GE(asked, 3);
    timed.Stop();
    EXPECT_FALSE(timed.Running());
    EXPECT_FALSE(timed.Finished());
}

// The responder records each dialog request and answers input boxes with typed, treated as
// cancelled when it holds no value; TearDown removes the responder so later tests do not reach
// this fixture.
class LyricsMenu : public ::testing::Test {
protected:
    void SetUp() override {
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            asked.push_back(r);
            if (r.kind == Dialogs::Kind::Input) return Dialogs::Answer{typed.has_value(), typed.value_or(""), {}, {}};
            return Dialogs::Answer{true, {}, {}, {}};
        });
        lrc.LoadFromBytes("[00:01]a\n[00:02]b\n[00:03]c\n");
    }
    void TearDown() override { Dialogs::SetResponder({}); }
    std::vector<int32_t> Times() const {
        std::vector<int32_t> t;
        for (const auto& l : lrc.Lines()) t.push_back(l.Time);
        return t;
    }

    TLrc lrc;
    TLyricsMenu menu{lrc, nullptr};
    std::optional<QString> typed;
    std::vector<Dialogs::Request> asked;
};

// Items are enabled for three timed lines and disabled for a lone line at time zero, the same text
// that IsLoaded rejects.
TEST_F(LyricsMenu, PopupEnablesItemsOnlyForLoadedLyrics) {
    QAction S3(nullptr), D2(nullptr), A3(nullptr);
    menu.pm2Popup(&S3, &D2, &A3);
    EXPECT_TRUE(S3.isEnabled() && D2.isEnabled() && A3.isEnabled());
    lrc.LoadFromBytes("[00:00]only a start\n");
    menu.pm2Popup(&S3, &D2, &A3);
    EXPECT_FALSE(S3.isEnabled() || D2.isEnabled() || A3.isEnabled());
}

// The box is offered once with 300 filled in. The amounts act as Delay and Advance do on the
// document: 1300, 2300 and the last line kept at 3000, then 1500 off the later lines, 2300 - 1500
// = 800 and 3000 - 1500 = 1500.
TEST_F(LyricsMenu, DelayAndAdvanceByTheTypedAmount) {
    typed = "300";
    menu.D2Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("整体调整"));
    EXPECT_EQ(asked[0].text, QStringLiteral("请输入延迟（毫秒）:"));
    EXPECT_EQ(asked[0].value, QStringLiteral("300"));
    EXPECT_EQ(Times(), (std::vector<int32_t>{1300, 2300, 3000}));

    typed = "1500";
    menu.A3Click();
    EXPECT_EQ(Times(), (std::vector<int32_t>{1300, 800, 1500}));
}

// Text that is not a number, empty, with a unit or out of range brings a second dialog, a message,
// and changes nothing; -300 moves no line either way; a cancelled box brings no dialog after it.
TEST_F(LyricsMenu, BadOrCancelledInputChangesNothing) {
    const auto before = Times();
    for (const char* text : {"abc", "", "12ms", "99999999999"}) {
        typed = text;
        asked.clear();
        menu.D2Click();
        ASSERT_EQ(asked.size(), 2u) << text;
        EXPECT_EQ(asked[1].kind, Dialogs::Kind::Message);
        EXPECT_EQ(asked[1].text, QStringLiteral("输入有误！"));
    }
    typed = "-300";
    menu.D2Click();
    menu.A3Click();
    typed.reset();
    asked.clear();
    menu.A3Click();
    EXPECT_EQ(asked.size(), 1u);  // only the input box
    EXPECT_EQ(Times(), before);
}

}  // namespace
