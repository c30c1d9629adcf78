#pragma once
// The delete confirmation, shared by the job list and the play list. It lives for the whole run,
// so the check box keeps its state from one showing to the next; each showing starts unconfirmed.
#include <QDialog>
#include <memory>

namespace Ui {
class TFrm_del;
}

class TFrm_del : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_del(QWidget* parent = nullptr);
    ~TFrm_del() override;

    bool Confirmed = false;
    bool DeleteFiles = false;

    // Shows the dialog modally, centred on its parent; true when it was confirmed.
    bool Execute();

    void btn1Click();
    void btn2Click();

    std::unique_ptr<Ui::TFrm_del> ui;
};
