/*
 * Builds the borderless wait dialog. ShowWhileWorking centres it and shows it without blocking
 * unless Finish has already run; Finish marks it done and closes it.
 */
#include "lists/TFrm_Wait.h"

#include "ui_TFrm_Wait.h"

TFrm_Wait::TFrm_Wait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TFrm_Wait>()) {
    ui->setupUi(this);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    QFont labelFont(QStringLiteral("宋体"));
    labelFont.setPixelSize(16);
    ui->lbl1->setFont(labelFont);
    ui->lbl1->setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(398, 115);
    // 200 on a 0–255 scale is about 78% opacity.
    setWindowOpacity(200.0 / 255.0);
    setModal(true);
}

TFrm_Wait::~TFrm_Wait() = default;

void TFrm_Wait::ShowWhileWorking() {
    if (finished_) return;
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

void TFrm_Wait::Finish() {
    finished_ = true;
    // Only a visible dialog is closed; the flag alone keeps a later ShowWhileWorking from showing
    // it.
    if (isVisible()) done(QDialog::Accepted);
}
