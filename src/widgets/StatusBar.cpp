/*
 * Builds a status bar out of fixed-width widgets appended in order, each addressed by its position
 * in panels_. A text panel is a sunken plain-text label. An owner-drawn panel paints nothing and
 * instead emits PanelDrawn with its rectangle mapped into the bar. Panel checks the index range,
 * so SetPanelText does nothing and PanelText returns an empty string for an out-of-range or
 * owner-drawn index.
 */
#include "widgets/StatusBar.h"

#include <QLabel>
#include <QPaintEvent>

namespace {

// An empty panel that tells its owner where it was drawn.
class OwnerDrawnPanel : public QWidget {
public:
    OwnerDrawnPanel(TStatusBar* bar, int index) : QWidget(bar), bar_(bar), index_(index) {}

protected:
    // The top-left corner is mapped into the bar, so the reported rectangle stays right when the
    // panel sits beside others.
    void paintEvent(QPaintEvent*) override { emit bar_->PanelDrawn(index_, QRect(mapTo(bar_, QPoint(0, 0)), size())); }

private:
    TStatusBar* bar_;
    int index_;
};

}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
}

void TStatusBar::AddPanel(int width, bool ownerDrawn) {
    // This is the count before the panel is appended, so the first panel gets index 0.
    const int index = PanelCount();
    QWidget* panel;
    if (ownerDrawn) {
        panel = new OwnerDrawnPanel(this, index);
    } else {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        panel = label;
    }
    panel->setObjectName(objectName() + "_panel" + QString::number(index));
    panel->setFixedWidth(width);
    addWidget(panel);
    panels_.push_back(panel);
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(Panel(index))) label->setText(text);
}

QString TStatusBar::PanelText(int index) const {
    auto* label = qobject_cast<QLabel*>(Panel(index));
    return label ? label->text() : QString();
}

QWidget* TStatusBar::Panel(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[static_cast<size_t>(index)] : nullptr;
}
