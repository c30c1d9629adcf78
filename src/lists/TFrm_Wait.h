#pragma once
// The wait window of the start-up chart refresh: borderless, half transparent, centred on its
// parent, modal to the application while it shows. ShowWhileWorking shows it and returns at once;
// the refresh's end closes it with Finish. Finish before ShowWhileWorking keeps it hidden, so no
// window stays up that nobody closes.
#include <QDialog>
#include <memory>

namespace Ui {
class TFrm_Wait;
}

class TFrm_Wait : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Wait(QWidget* parent = nullptr);
    ~TFrm_Wait() override;

    void Arm() { finished_ = false; }  // before the worker starts
    void ShowWhileWorking();           // shows it unless Finish came first; does not wait
    void Finish();                     // main thread

    std::unique_ptr<Ui::TFrm_Wait> ui;

protected:
    void reject() override {}  // Escape does not take it down
private:
    bool finished_ = false;
};
