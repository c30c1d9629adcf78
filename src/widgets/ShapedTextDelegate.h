#pragma once
// An item delegate that paints cells exactly as the style's item delegate does, but shapes each
// cell text (and its elided form) once: a view whose rows repaint every frame, as the job list does
// during a batch, otherwise spends most of the window thread's time laying out the same texts
// again. Size hints are kept likewise. Cells it does not cover (wrapped or centred text, right to
// left, editing, check boxes, focus frames) are painted by the style as before.
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <memory>

class QTextLayout;

class ShapedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The style's size for the cell, kept by text and picture size: a view asks it at every layout.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A text laid out on one line for a given width: itself, or its elided form when wider.
    struct ShapedText {
        std::shared_ptr<QTextLayout> layout;
        qreal baselineY = 0;  // from the placed line's top to the drawn line's top
    };
    struct Key {
        QString text;
        int width;
        int elideMode;
        bool operator==(const Key& o) const { return width == o.width && elideMode == o.elideMode && text == o.text; }
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width, k.elideMode); }
    };

    struct SizeKey {
        QString text;
        QSize picture;  // empty without one
        bool operator==(const SizeKey& o) const { return picture == o.picture && text == o.text; }
        friend size_t qHash(const SizeKey& k, size_t seed = 0) {
            return qHashMulti(seed, k.text, k.picture.width(), k.picture.height());
        }
    };

    const ShapedText& Shaped(const QString& text, const QFont& font, int width, Qt::TextElideMode mode) const;
    void UseFont(const QFont& font) const;  // before Shaped

    mutable QFont font_;           // the texts' font; another clears the shaped texts
    mutable int lineHeight_ = -1;  // -1: no font yet
    mutable QHash<Key, ShapedText> shaped_;
    mutable QHash<SizeKey, QSize> sizes_;
};
