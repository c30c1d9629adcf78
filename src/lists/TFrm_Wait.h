#pragma once
// The wait window of the start-up chart refresh: borderless, half transparent, centred on its
// parent. The refresh worker closes it; Finish before ShowModal makes ShowModal return at once, so
// the start-up never waits on a window that nobody closes.
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_Wait; }

class TFrm_Wait : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Wait(QWidget* parent = nullptr);
    ~TFrm_Wait() override;

    void Arm() { finished_ = false; }     // before the worker starts
    void ShowModal();                     // returns when Finish has been called
    void Finish();                        // main thread

    std::unique_ptr<Ui::TFrm_Wait> ui;
protected:
    void reject() override {}             // Escape does not take it down
private:
    bool finished_ = false;
};
