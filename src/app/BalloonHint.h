#pragma once
// A balloon with an information icon, a bold title and wrapped text, whose arrow points at a
// widget. It hides itself after a while or when clicked.
#include <QString>
#include <QTimer>
#include <QWidget>

class TBalloonHint : public QWidget {
    Q_OBJECT
public:
    explicit TBalloonHint(QWidget* owner);
    // Shows the balloon below `target` (above it when there is no room), `width` pixels wide.
    void ShowBalloon(QWidget* target, const QString& title, const QString& text, int width);
    const QString& Title() const { return title_; }
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QRect TextRect() const;

    QString title_, text_;
    bool arrowUp_ = true;
    int arrowX_ = 0;
    QTimer hideTimer_;
};
