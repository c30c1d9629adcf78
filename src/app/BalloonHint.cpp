/*
 * Draws a tooltip-style frameless, translucent window: a light yellow rounded body joined to an
 * arrow, holding an information icon, a bold title and wrapped text. ShowBalloon sizes the window
 * from the text, decides whether the arrow points up or down from the room on the screen, places
 * the window and starts the hide timer. paintEvent then draws from the arrowUp_ and arrowX_ it
 * left, so it must follow a ShowBalloon call. The timer or a click hides the balloon.
 */
#include "app/BalloonHint.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace {
// Also the arrow's width: the arrow polygon spans kArrow pixels across, ending at arrowX_.
constexpr int kArrow = 12;  // arrow height
constexpr int kPad = 10;
constexpr int kIcon = 16;
constexpr int kShowMs = 8000;

QFont TitleFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

// The icon and title line, with the gap below it.
int HeaderHeight(const QFont& base) {
    // The taller of the bold title line and the icon, plus a 6-pixel gap; paintEvent takes the 6
    // back off when it sizes the title box.
    return std::max(QFontMetrics(TitleFont(base)).height(), kIcon) + 6;
}
}  // namespace

TBalloonHint::TBalloonHint(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing without activating leaves the keyboard focus where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

// The text area is the window less the padding, the header and the arrow strip, which is at the
// top when the arrow points up and at the bottom otherwise. E.g. arrow up with a 22-pixel header:
// top = 12 + 10 + 22 = 44.
QRect TBalloonHint::TextRect() const {
    int top = (arrowUp_ ? kArrow : 0) + kPad + HeaderHeight(font());
    return QRect(kPad, top, width() - 2 * kPad, height() - top - kPad - (arrowUp_ ? 0 : kArrow));
}

void TBalloonHint::ShowBalloon(QWidget* target, const QString& title, const QString& text, int width) {
    title_ = title;
    text_ = text;
    QFontMetrics fm(font());
    // The 10000-pixel height leaves the height open, so only the word wrap at the given width
    // decides how tall the text is.
    QRect textBox = fm.boundingRect(QRect(0, 0, width - 2 * kPad, 10000), Qt::TextWordWrap, text);
    int height = kArrow + 2 * kPad + HeaderHeight(font()) + textBox.height();
    resize(width, height);

    QPoint tip = target->mapToGlobal(QPoint(target->width() / 2, target->height()));
    // Without a screen, a 4096-pixel square stands in for the free area.
    QRect screen = target->screen() ? target->screen()->availableGeometry() : QRect(0, 0, 4096, 4096);
    // The balloon goes below the target's bottom centre when it fits above the screen's bottom;
    // otherwise the tip moves to the top edge and the balloon sits above it.
    arrowUp_ = tip.y() + height <= screen.bottom();
    if (!arrowUp_) tip = target->mapToGlobal(QPoint(target->width() / 2, 0));
    // Puts the arrow near the right end: with tip.x = 500 and width 300, left = 500 - 300 + 36 =
    // 236 and arrowX_ = 264. The std::max keeps the upper bound from dropping below screen.left()
    // when the balloon is wider than the screen.
    int left = std::clamp(tip.x() - width + 3 * kArrow, screen.left(), std::max(screen.left(), screen.right() - width));
    // Keeps the whole arrow, which reaches kArrow to the left of arrowX_, over the body even after
    // the window was pushed back onto the screen.
    arrowX_ = std::clamp(tip.x() - left, kArrow, width - kArrow);
    move(left, arrowUp_ ? tip.y() : tip.y() - height);
    show();
    hideTimer_.start(kShowMs);
}

void TBalloonHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offsets place the 1-pixel antialiased border on pixel centres; the body
    // leaves out the arrow strip at whichever end it is.
    QRectF body(0.5, (arrowUp_ ? kArrow : 0) + 0.5, width() - 1, height() - kArrow - 1);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPolygonF arrow;
    if (arrowUp_)
        arrow << QPointF(arrowX_ - kArrow, body.top() + 1) << QPointF(arrowX_, 0.5) << QPointF(arrowX_, body.top() + 1);
    else
        arrow << QPointF(arrowX_ - kArrow, body.bottom() - 1) << QPointF(arrowX_, height() - 0.5)
              << QPointF(arrowX_, body.bottom() - 1);
    path.addPolygon(arrow);
    // Merging body and arrow into one outline keeps a border line from being drawn where they
    // meet.
    path = path.simplified();
    p.setPen(QColor(118, 118, 118));
    p.setBrush(QColor(255, 255, 225));
    p.drawPath(path);

    int top = static_cast<int>(body.top()) + kPad;
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    icon.paint(&p, QRect(kPad, top, kIcon, kIcon));
    p.setPen(Qt::black);
    p.setFont(TitleFont(font()));
    p.drawText(QRect(kPad + kIcon + 6, top, width() - 2 * kPad - kIcon - 6, HeaderHeight(font()) - 6), Qt::AlignVCenter,
               title_);
    p.setFont(font());
    p.drawText(TextRect(), Qt::TextWordWrap, text_);
}

void TBalloonHint::mousePressEvent(QMouseEvent*) {
    hide();
}
