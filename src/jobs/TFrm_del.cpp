#include "jobs/TFrm_del.h"

#include "ui_TFrm_del.h"

TFrm_del::TFrm_del(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_del>()) {
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(ui->btn1, &QPushButton::clicked, this, &TFrm_del::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &TFrm_del::btn2Click);
}

TFrm_del::~TFrm_del() = default;

bool TFrm_del::Execute() {
    Confirmed = false;
    // Deleting files is never the answer left over from an earlier question (the job list and the
    // play list share this dialog).
    ui->chk1->setChecked(false);
    if (parentWidget()) {
        adjustSize();
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    }
    exec();
    return Confirmed;
}

void TFrm_del::btn1Click() {
    DeleteFiles = ui->chk1->isChecked();
    Confirmed = true;
    accept();
}

void TFrm_del::btn2Click() {
    Confirmed = false;
    reject();
}
