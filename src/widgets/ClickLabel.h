#pragma once
// A label that reports clicks, mouse moves over it and the mouse leaving it, like a link.
#include <QLabel>

class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr);
    // The number the label stands for (the form's "Tag" property).
    int Tag() const { return property("Tag").toInt(); }
signals:
    void clicked(TClickLabel* self);
    void mouseMoved(TClickLabel* self);
    void mouseLeft(TClickLabel* self);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
