/*
 * Two helpers: one paints a painter's visible area white, and one wraps Dialogs::ChooseFolder for
 * std::string paths.
 */
#include "widgets/CanvasAndFolder.h"

#include <QPainter>
#include <QPaintDevice>

#include "widgets/Dialogs.h"

void FillCanvasWhite(QPainter& canvas) {
    canvas.setBrush(Qt::white);
    canvas.setPen(Qt::white);
    // toAlignedRect rounds the clip outward to whole pixels, so edge pixels the clip only partly
    // covers are filled too.
    QRect area = canvas.hasClipping() ? canvas.clipBoundingRect().toAlignedRect()
                                      : QRect(0, 0, canvas.device()->width(), canvas.device()->height());
    canvas.fillRect(area, Qt::white);
}

bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& root, std::string& path) {
    QString chosen;
    bool ok = Dialogs::ChooseFolder(owner, QString::fromStdString(title), QString::fromStdString(root), chosen);
    path = chosen.toStdString();
    return ok;
}
