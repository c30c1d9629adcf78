/*
 * Draws the lyrics box every 300 ms from the player's clock. StartOnBox whitens the box, sizes the
 * drawing area from it, saves the box's picture as background (SetCanvas) and calls Start, which
 * arms a single-shot timer. Tick reads the clock and calls Render, which composes the lines over
 * that background into frame_; Show copies frame_ into shown_, and the event filter paints shown_
 * whenever the box repaints. The lyrics' revision is recorded at Start, and the frames end once
 * the lyrics are replaced or unloaded.
 */
#include "player/LyricsView.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "player/core/Lrc.h"
#include "service/ConfigInfo.h"
#include "widgets/CanvasAndFolder.h"
#include "widgets/FontConvert.h"

namespace {

constexpr int kFrameInterval = 300;
// Pixels between the bottom of one line and the top of the next.
constexpr int kLineGap = 5;
constexpr auto kFormat = QImage::Format_ARGB32_Premultiplied;

// A font that is not set falls back to a default-constructed record.
TFontRecord FontOrDefault(const std::shared_ptr<TFontRecord>& font) {
    return font ? *font : TFontRecord{};
}

TLrcFonts SettingsFonts() {
    return {FontOrDefault(ConfigInfo.LrcFont1), FontOrDefault(ConfigInfo.LrcFont2), FontOrDefault(ConfigInfo.LrcFont3)};
}

QImage WhiteImage(QSize size) {
    QImage image(size, kFormat);
    image.fill(Qt::white);
    return image;
}

}  // namespace

// The event filter lets the view paint the box itself and follow its resizes and showing.
TLyricsView::TLyricsView(const TLrc& lrc, QWidget* box, Clock clock, QObject* parent)
    : QObject(parent), lrc_(lrc), box_(box), clock_(std::move(clock)), fontSource_(&SettingsFonts) {
    frameTimer_.setSingleShot(true);  // frames never overlap: the next is timed after this one is drawn
    frameTimer_.setInterval(kFrameInterval);
    connect(&frameTimer_, &QTimer::timeout, this, &TLyricsView::Tick);
    if (box_) box_->installEventFilter(this);
}

TLyricsView::~TLyricsView() {
    if (box_) box_->removeEventFilter(this);
}

void TLyricsView::SetFontSource(FontSource source) {
    fontSource_ = std::move(source);
}

QSize TLyricsView::BoxSize() const {
    return box_ ? box_->size() : QSize(areaWidth_, areaHeight_);
}

void TLyricsView::StartOnBox() {
    // A song started while the play tab is hidden (a finished download playing by itself) sees
    // the box at a size it never had on screen; its middle is taken again when the box shows.
    centreWhenShown_ = box_ && !box_->isVisible();
    PaintWhite();
    // A box of 410x300 gives an area of 400x300, so Start puts the first line's top at y 150.
    SetAreaWidth(BoxSize().width() - 10);
    SetAreaHeight(BoxSize().height());
    SetCanvas();
    Start();
}

void TLyricsView::PaintWhite() {
    // Without a box the picture takes the last area size.
    shown_ = QImage(BoxSize(), kFormat);
    if (!shown_.isNull()) {
        QPainter canvas(&shown_);
        FillCanvasWhite(canvas);
    }
    if (box_) box_->update();
}

// Negative sizes become 0, which gives null images later, and drawing is then skipped.
void TLyricsView::SetAreaWidth(int width) {
    areaWidth_ = std::max(width, 0);
}

void TLyricsView::SetAreaHeight(int height) {
    areaHeight_ = std::max(height, 0);
}

// Source mode copies the picture's top-left corner as it is, alpha included; whatever lies outside
// the picture stays white.
void TLyricsView::SetCanvas() {
    back_ = WhiteImage(QSize(areaWidth_, areaHeight_));
    if (!back_.isNull() && !shown_.isNull()) {
        QPainter p(&back_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, shown_);
    }
}

// An area 300 high starts the first line's top at 150; the cached frame is whitened and the
// current line is forgotten.
void TLyricsView::Start() {
    frame_ = WhiteImage(QSize(areaWidth_, areaHeight_));
    origin_ = areaHeight_ / 2;
    scrollY_ = origin_;
    currentLine_ = -1;
    startedRevision_ = lrc_.Revision();
    running_ = true;
    finished_ = false;
    frameTimer_.start();
}

void TLyricsView::Stop() {
    running_ = false;
    frameTimer_.stop();
}

// Keeps origin_ and scrollY_, and unlike StartOnBox uses the box's full width; without loaded
// lyrics a resize changes nothing.
void TLyricsView::FormResize() {
    if (!lrc_.IsLoaded()) return;
    PaintWhite();
    SetAreaWidth(BoxSize().width());
    SetAreaHeight(BoxSize().height());
    SetCanvas();
}

void TLyricsView::Tick() {
    // Stopping first means a Tick called directly never leaves a second shot pending; the timer is
    // armed again only after the frame is drawn and only while running.
    frameTimer_.stop();
    if (!running_) return;
    // Nothing to show, or the lyrics were replaced since Start: the animation is over.
    if (!lrc_.IsLoaded() || lrc_.Revision() != startedRevision_) {
        running_ = false;
        finished_ = true;
        return;
    }
    // A clock that gives nullopt (or no clock at all) draws no frame, but the timer goes on.
    if (const std::optional<int64_t> position = clock_ ? clock_() : std::nullopt) {
        try {
            Render(*position);
        } catch (const std::exception&) {
            // A frame that cannot be drawn is skipped; the previous picture stays.
        }
    }
    if (running_) frameTimer_.start();
}

// Linear search. With lines shown at 0, 1000 and 2500 ms, t 1200 gives 1, t 3000 gives 2 and t -5
// gives -1.
int TLyricsView::FindLine(int64_t t) const {
    const int count = lrc_.LineCount();
    if (count == 0 || t < lrc_.ShownAt(0)) return -1;
    for (int i = 0; i + 1 < count; ++i)
        if (lrc_.ShownAt(i) <= t && t < lrc_.ShownAt(i + 1)) return i;
    // Past every pair (or the shifts broke the order): the last line, which stays current.
    return count - 1;
}

// Linear blend per channel over the current line's span: from 0 to 200 over 1000 ms, 250 ms in,
// gives 50. A value outside 0..255, as before the line's time, takes the target channel.
QColor TLyricsView::FadeColor(int64_t t, const QColor& from, const QColor& to) const {
    const int i = currentLine_;
    if (i + 1 >= lrc_.LineCount()) return to;  // the last line has no span to fade over
    const double span = double(lrc_.ShownAt(i + 1) - lrc_.ShownAt(i));
    const double elapsed = double(t - lrc_.ShownAt(i));
    auto channel = [&](int a, int b) {
        const double v = a + elapsed * (b - a) / span;
        return v < 0 || v > 255 ? b : static_cast<int>(v);
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

void TLyricsView::Render(int64_t t) {
    // Read at every frame. The cache drops its laid-out lines only when a font or the document
    // actually changed.
    const TLrcFonts fonts = fontSource_();
    const QFont font[3] = {ToQFont(fonts.unplayed), ToQFont(fonts.playing), ToQFont(fonts.played)};
    const QColor color[3] = {ToQColor(fonts.unplayed.Color), ToQColor(fonts.playing.Color),
                             ToQColor(fonts.played.Color)};
    const int count = lrc_.LineCount();
    texts_.UseDocument(lrc_.Revision(), count);
    for (int s = 0; s < 3; ++s) texts_.UseFont(TLyricsSlot(s), font[s]);

    currentLine_ = FindLine(t);
    // The current line's top moves from the middle up by its own pitch while it lasts, so the next
    // line arrives at the middle when its time comes; the passed lines above take their own pitch.
    scrollY_ = origin_;
    if (currentLine_ >= 0) {
        double progress = 0;
        if (currentLine_ + 1 < count) {
            const double span = double(lrc_.ShownAt(currentLine_ + 1) - lrc_.ShownAt(currentLine_));
            progress = std::clamp(double(t - lrc_.ShownAt(currentLine_)) / span, 0.0, 1.0);
        }
        scrollY_ = origin_ - double(currentLine_) * (texts_.Height(PlayedSlot) + kLineGap) -
                   progress * (texts_.Height(PlayingSlot) + kLineGap);
    }
    const QColor fade = currentLine_ >= 0 ? FadeColor(t, color[UnplayedSlot], color[PlayingSlot]) : QColor();

    // A changed area gets a new frame; a background of another size is replaced by plain white
    // rather than scaled.
    if (frame_.size() != QSize(areaWidth_, areaHeight_)) frame_ = QImage(areaWidth_, areaHeight_, kFormat);
    if (frame_.isNull()) return;
    QPainter p(&frame_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (back_.size() == frame_.size())
        p.drawImage(0, 0, back_);
    else
        p.fillRect(frame_.rect(), Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Lines are stepped by their own slot's height even when they are not drawn; the loop ends
    // once a top passes the bottom.
    int y = static_cast<int>(scrollY_);
    for (int i = 0; i < count && y < areaHeight_; ++i) {
        const TLyricsSlot slot = i == currentLine_ ? PlayingSlot : i < currentLine_ ? PlayedSlot : UnplayedSlot;
        const int height = texts_.Height(slot);
        if (y + height > 0) {  // lines outside the area are only counted, not drawn
            int width = 0;
            const QStaticText& text = texts_.Line(slot, i, lrc_.Lines()[i].Text, width);
            p.setFont(font[slot]);
            p.setPen(slot == PlayingSlot ? fade : color[slot]);
            // Centred as (area - width) / 2, which is negative for a line wider than the area.
            p.drawStaticText((areaWidth_ - width) / 2, y, text);
        }
        y += height + kLineGap;
    }
    p.end();
    Show();
}

void TLyricsView::Show() {
    // A resized box keeps its old picture at the top-left, on white, until the new frame covers
    // it.
    if (shown_.size() != BoxSize()) {
        const QImage old = shown_;
        shown_ = WhiteImage(BoxSize());
        if (!old.isNull() && !shown_.isNull()) QPainter(&shown_).drawImage(0, 0, old);
    }
    if (shown_.isNull()) return;
    QPainter p(&shown_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, frame_);
    p.end();
    if (box_) box_->update();
}

// Paint events are taken over, white first and then the picture, and are not passed on to the box;
// every other event still reaches it.
bool TLyricsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return false;
    if (event->type() == QEvent::Paint) {
        QPainter p(box_);
        p.fillRect(box_->rect(), Qt::white);
        if (!shown_.isNull()) p.drawImage(0, 0, shown_);
        return true;
    }
    if (event->type() == QEvent::Resize) FormResize();
    // FormResize has already run for a resize, so areaHeight_ is the shown size. An origin of 50,
    // set while the hidden box was 100 high, with an area now 300 high gives a shift of 100 for
    // both origin and scroll.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && centreWhenShown_ && box_->isVisible()) {
        centreWhenShown_ = false;
        const double shift = areaHeight_ / 2 - origin_;
        origin_ += shift;
        scrollY_ += shift;
    }
    return false;
}
