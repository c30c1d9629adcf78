/*
 * Draws every image with QPainter at run time and collects them into image lists, where the order
 * of Add calls is the index the window uses. Each picture is a lambda on a 16-unit grid that
 * Picture renders at two sizes. Small helpers draw the shared shapes, such as discs, arrows and
 * notes, in a fixed palette. Blank entries keep the later indexes in place. The program icon is
 * drawn the same way at more sizes.
 */
#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// Every picture is drawn on a 16 by 16 grid and rendered at 16 and 32 pixels.
QIcon Picture(const Draw& draw) {
    QIcon icon;
    for (int px : {16, 32}) {
        QPixmap pm(px, px);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling maps the 16-unit grid onto the pixmap: at 32 px the factor is 2, so a 14-unit
        // disc comes out 28 px wide.
        p.scale(px / 16.0, px / 16.0);
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // closeSubpath joins the last point back to the first, so the outline is closed for filling.
    path.closeSubpath();
    return path;
}

void Fill(QPainter& p, const QPainterPath& path, const QColor& c) {
    p.fillPath(path, c);
}

void Disc(QPainter& p, const QColor& c) {
    // The outline is a darker shade of the fill, 0.8 units wide. The rectangle leaves a 1-unit
    // margin, so the stroke stays inside the grid.
    p.setPen(QPen(c.darker(140), 0.8));
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 1, 14, 14));
}

void Line(QPainter& p, const QColor& c, qreal width, QPointF a, QPointF b) {
    // Round caps and joins are used; a round cap extends each end of the stroke by half the pen
    // width.
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(a, b);
}

const QColor kGreen(0x2e, 0x9e, 0x3f), kTeal(0x1d, 0x8c, 0x8c), kRed(0xd0, 0x32, 0x2b), kBlue(0x2b, 0x6c, 0xd0),
    kDark(0x33, 0x3a, 0x45), kGold(0xe0, 0xa0, 0x20);

void PlaySign(QPainter& p, const QColor& c) {
    Fill(p, Polygon({{4, 2.5}, {13.5, 8}, {4, 13.5}}), c);
}
void PauseSign(QPainter& p, const QColor& c) {
    p.fillRect(QRectF(4, 3, 3, 10), c);
    p.fillRect(QRectF(9, 3, 3, 10), c);
}
void Cross(QPainter& p, const QColor& c, qreal w) {
    Line(p, c, w, {4.5, 4.5}, {11.5, 11.5});
    Line(p, c, w, {11.5, 4.5}, {4.5, 11.5});
}
void DownArrow(QPainter& p, const QColor& c) {
    Fill(p, Polygon({{6.5, 3}, {9.5, 3}, {9.5, 7.5}, {12, 7.5}, {8, 12.5}, {4, 7.5}, {6.5, 7.5}}), c);
}
void Speaker(QPainter& p) {
    Fill(p, Polygon({{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}}), kDark);
}
// Draws two note heads with stems, joined by a thick beam. lift moves the whole note up by that
// many units: lift 1.5 puts the left head's top at 8.5 instead of 10.
void MusicNote(QPainter& p, const QColor& c, qreal lift) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(3, 10 - lift, 5, 4));
    p.drawEllipse(QRectF(9, 8.5 - lift, 5, 4));
    Line(p, c, 1.4, {7.4, 12 - lift}, {7.4, 3 - lift});
    Line(p, c, 1.4, {13.4, 10.5 - lift}, {13.4, 1.5 - lift});
    Line(p, c, 2.2, {7.4, 3 - lift}, {13.4, 1.5 - lift});
}

QIcon Blank() {
    // A transparent picture that fills an index without drawing anything.
    return Picture([](QPainter&) {});
}

}  // namespace

TImageList MakeToolImages() {
    TImageList il;
    il.Add(Picture([](QPainter& p) { PlaySign(p, kGreen); }));                       // 0 play
    il.Add(Picture([](QPainter& p) { PauseSign(p, kBlue); }));                       // 1 pause
    il.Add(Picture([](QPainter& p) { p.fillRect(QRectF(3.5, 3.5, 9, 9), kRed); }));  // 2 stop
    il.Add(Picture([](QPainter& p) { Cross(p, kRed, 2.6); }));                       // 3 delete
    il.Add(Picture([](QPainter& p) {                                                 // 4 start
        Disc(p, kGreen);
        Fill(p, Polygon({{6, 4.5}, {11.5, 8}, {6, 11.5}}), Qt::white);
    }));
    il.Add(Picture([](QPainter& p) {  // 5 settings
        // Four lines through the centre, each turned 45° further, give eight spokes; the dark disc
        // over them and the white hole make a gear.
        p.setPen(QPen(kDark, 2.2));
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, -7), QPointF(0, 7));
            p.restore();
        }
        p.setBrush(kDark);
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    }));
    il.Add(Picture([](QPainter& p) {  // 6 exit
        p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 120° and spanning 300° ends at 60°, which leaves a 60° gap at the top for the stem
        // drawn next.
        p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
        Line(p, kRed, 2, {8, 1.5}, {8, 8});
    }));
    // Index 7 has no picture. The blanks at 7, 9 and 11 keep the indexes after them where the
    // window expects them.
    il.Add(Blank());                  // 7
    il.Add(Picture([](QPainter& p) {  // 8 about
        Disc(p, kBlue);
        p.fillRect(QRectF(7, 7, 2, 5.5), Qt::white);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6.8, 3.5, 2.4, 2.4));
    }));
    il.Add(Blank());                  // 9
    il.Add(Picture([](QPainter& p) {  // 10 folder
        Fill(p, Polygon({{1, 3}, {6, 3}, {7.5, 5}, {15, 5}, {15, 13.5}, {1, 13.5}}), kGold.darker(115));
        Fill(p, Polygon({{1, 7}, {15, 7}, {15, 13.5}, {1, 13.5}}), kGold);
    }));
    il.Add(Blank());                  // 11
    il.Add(Picture([](QPainter& p) {  // 12 sound on
        Speaker(p);
        p.setPen(QPen(kDark, 1.3));
        p.setBrush(Qt::NoBrush);
        // Both arcs run from -60° to 60°, so they open to the right, away from the speaker.
        p.drawArc(QRectF(6, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 2.5, 8.5, 11), -60 * 16, 120 * 16);
    }));
    il.Add(Picture([](QPainter& p) {  // 13 sound off
        Speaker(p);
        Line(p, kRed, 1.6, {10, 5.5}, {14.5, 10.5});
        Line(p, kRed, 1.6, {14.5, 5.5}, {10, 10.5});
    }));
    il.Add(Picture([](QPainter& p) {  // 14 next
        Fill(p, Polygon({{2, 3}, {9, 8}, {2, 13}}), kDark);
        Fill(p, Polygon({{7, 3}, {14, 8}, {7, 13}}), kDark);
    }));
    il.Add(Picture([](QPainter& p) {  // 15 previous
        Fill(p, Polygon({{14, 3}, {7, 8}, {14, 13}}), kDark);
        Fill(p, Polygon({{9, 3}, {2, 8}, {9, 13}}), kDark);
    }));
    il.Add(Picture([](QPainter& p) {  // 16 add download
        DownArrow(p, kGreen);
        Line(p, kGreen.darker(130), 1.6, {3, 14.5}, {13, 14.5});
    }));
    il.Add(Picture([](QPainter& p) {  // 17 shuffle
        Line(p, kDark, 1.5, {1.5, 4}, {12, 12});
        Line(p, kDark, 1.5, {1.5, 12}, {12, 4});
        Fill(p, Polygon({{11, 1.5}, {15, 4}, {11, 6.5}}), kDark);
        Fill(p, Polygon({{11, 9.5}, {15, 12}, {11, 14.5}}), kDark);
    }));
    il.Add(Picture([](QPainter& p) {  // 18 repeat
        p.setPen(QPen(kDark, 1.6));
        p.setBrush(Qt::NoBrush);
        // The arc runs from 30° round to 330°, leaving a 60° gap on the right; the arrowhead sits
        // at the 30° end.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 300 * 16);
        Fill(p, Polygon({{10.5, 1}, {15, 4.5}, {10, 7}}), kDark);
    }));
    return il;
}

TImageList MakeTrayImages() {
    TImageList il;
    // Frame i uses colours[i] and lifts[i]. The note rises to 1.5, drops to 0.75 and rests at 0,
    // changing colour along the way.
    const QColor colours[] = {kBlue, kGreen, kTeal, kBlue};
    const qreal lifts[] = {0, 1.5, 0.75, 0};
    for (int i = 0; i < 4; ++i)
        il.Add(Picture([c = colours[i], lift = lifts[i]](QPainter& p) { MusicNote(p, c, lift); }));
    return il;
}

TImageList MakeJobStateImages() {
    TImageList il;
    il.Add(Picture([](QPainter& p) {  // 0 clock
        Disc(p, kGreen);
        Line(p, Qt::white, 1.5, {8, 8}, {8, 4});
        Line(p, Qt::white, 1.5, {8, 8}, {11, 9.5});
    }));
    il.Add(Picture([](QPainter& p) {
        Disc(p, kGreen);
        DownArrow(p, Qt::white);
    }));                              // 1 arrow
    il.Add(Picture([](QPainter& p) {  // 2 pause
        Disc(p, kTeal);
        p.fillRect(QRectF(5.5, 4.5, 2, 7), Qt::white);
        p.fillRect(QRectF(8.5, 4.5, 2, 7), Qt::white);
    }));
    il.Add(Picture([](QPainter& p) {
        Disc(p, kRed);
        Cross(p, Qt::white, 1.8);
    }));                              // 3 cross
    il.Add(Picture([](QPainter& p) {  // 4 tick
        Disc(p, kBlue);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF(QList<QPointF>{{4.5, 8}, {7, 10.5}, {11.5, 5}}));
    }));
    il.Add(Picture([](QPainter& p) {  // 5 plus
        p.fillRect(QRectF(6.5, 2, 3, 12), kGreen);
        p.fillRect(QRectF(2, 6.5, 12, 3), kGreen);
    }));
    return il;
}

// Renders the same way as Picture, but at five sizes from 16 to 128 px.
QIcon MakeProgramIcon() {
    QIcon icon;
    for (int px : {16, 32, 48, 64, 128}) {
        QPixmap pm(px, px);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(px / 16.0, px / 16.0);
        Disc(p, kBlue);
        // Later transforms apply to points first: a note point x becomes 0.9x + 0.5. So the note's
        // span 3..14 shrinks to 3.2..13.1 and sits inside the disc's 1..15.
        p.translate(0.5, 1);
        p.scale(0.9, 0.9);
        MusicNote(p, Qt::white, 0);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
