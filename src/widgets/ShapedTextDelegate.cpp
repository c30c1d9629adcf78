#include "widgets/ShapedTextDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {

// Several times the cells a window shows; past it (progress and speed texts keep changing) all are
// shaped anew, which bounds the memory they hold to a megabyte or two.
constexpr qsizetype kMaxShapedTexts = 1024;

std::shared_ptr<QTextLayout> OneLine(const QString& text, const QFont& font, int width) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);  // else the glyphs are dropped after the layout and shaped again at each draw
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition({0, 0});
    }
    layout->endLayout();
    return layout;
}

// What the style's own text drawing handles the same way: one left-aligned, vertically centred
// line, left to right, not being edited.
bool PlainCell(const QStyleOptionViewItem& opt) {
    return opt.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter) && opt.direction == Qt::LeftToRight &&
           !(opt.features & QStyleOptionViewItem::WrapText) && !(opt.state & QStyle::State_Editing) &&
           !opt.text.contains(QChar::LineSeparator) && !opt.text.contains('\n');
}

}  // namespace

void ShapedTextDelegate::UseFont(const QFont& font) const {
    if (lineHeight_ >= 0 && font == font_) return;
    font_ = font;
    lineHeight_ = static_cast<int>(QFontMetricsF(font).height());
    shaped_.clear();
    sizes_.clear();
}

const ShapedTextDelegate::ShapedText& ShapedTextDelegate::Shaped(const QString& text, const QFont& font, int width,
                                                                 Qt::TextElideMode mode) const {
    const Key key{text, width, mode};
    auto it = shaped_.constFind(key);
    if (it != shaped_.constEnd()) return *it;
    if (shaped_.size() >= kMaxShapedTexts) shaped_.clear();

    ShapedText shaped;
    shaped.layout = OneLine(text, font, width);
    const QTextLine line = shaped.layout->lineAt(0);
    if (line.naturalTextWidth() > width) {
        // Drawn with its baseline where the whole text's would be.
        auto elided = OneLine(QFontMetrics(font).elidedText(text, mode, width), font, width);
        shaped.baselineY = line.ascent() - elided->lineAt(0).ascent();
        shaped.layout = std::move(elided);
    }
    return *shaped_.insert(key, std::move(shaped));
}

void ShapedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A selection or a text box sized by the text itself, a check box and a focus frame are left
    // to the style.
    if (!PlainCell(opt) || !opt.showDecorationSelected || (opt.features & QStyleOptionViewItem::HasCheckIndicator) ||
        (opt.state & QStyle::State_HasFocus)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // The picture on the left in a box of its width and a margin either side, the text in the rest
    // less a margin at either end, centred by the font's height: the style's own placing.
    QRect box = opt.rect;
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        const QRect pictureBox(box.left(), box.top(), opt.decorationSize.width() + 2 * margin, box.height());
        const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled) ? QIcon::Disabled
                                 : opt.state & QStyle::State_Selected ? QIcon::Selected
                                                                      : QIcon::Normal;
        opt.icon.paint(painter,
                       QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, pictureBox),
                       opt.decorationAlignment, mode, opt.state & QStyle::State_Open ? QIcon::On : QIcon::Off);
        box.setLeft(pictureBox.right() + 1);
    }
    if (opt.text.isEmpty()) {
        painter->restore();
        return;
    }
    box.adjust(margin, 0, -margin, 0);
    UseFont(opt.font);
    const ShapedText& shaped = Shaped(opt.text, opt.font, box.width(), opt.textElideMode);
    const int top = box.top() + (box.height() - lineHeight_) / 2;

    QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    shaped.layout->draw(painter, QPointF(box.left(), top + shaped.baselineY));
    painter->restore();
}

QSize ShapedTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!PlainCell(opt) || (opt.features & QStyleOptionViewItem::HasCheckIndicator))
        return QStyledItemDelegate::sizeHint(option, index);
    UseFont(opt.font);
    const SizeKey key{opt.text, (opt.features & QStyleOptionViewItem::HasDecoration) ? opt.decorationSize : QSize()};
    auto it = sizes_.constFind(key);
    if (it != sizes_.constEnd()) return *it;
    if (sizes_.size() >= kMaxShapedTexts) sizes_.clear();
    return *sizes_.insert(key, QStyledItemDelegate::sizeHint(option, index));
}
