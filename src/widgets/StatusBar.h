#pragma once
// A status bar with fixed-width panels, addressed by index as the window's texts are. Panel 1 is
// drawn by nobody: it only reports its rectangle, so a progress bar can be placed over it.
#include <QRect>
#include <QStatusBar>
#include <vector>

class QLabel;

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    // Adds a panel of the given width at the end; owner-drawn panels stay empty and report their
    // rectangle through PanelDrawn when painted.
    void AddPanel(int width, bool ownerDrawn = false);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    QWidget* Panel(int index) const;
signals:
    // The panel's rectangle in the status bar's own coordinates.
    void PanelDrawn(int index, const QRect& rect);

private:
    std::vector<QWidget*> panels_;
};
