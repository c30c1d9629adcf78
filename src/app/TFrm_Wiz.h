#pragma once
// The settings wizard: three pages (general, downloads, proxy server) over "config.ini". It reads the
// file when shown and writes it when finished; it never touches ConfigInfo.
//
// The main window runs it with ShowSettingsWizard(this, AppDir()) and calls LoadConfig when that
// returns true (the user finished and the file was written).
#include <QDialog>
#include <QFont>
#include <memory>
#include <string>

class QKeyEvent;
class QLineEdit;
class QSpinBox;
class TBalloonHint;
class IniDocument;
namespace Ui {
class TFrm_Wiz;
}

// The folder hint balloon has been shown in this run (it is shown once per run).
extern bool BalloonShown;

class TFrm_Wiz : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Wiz(QWidget* parent = nullptr);
    ~TFrm_Wiz() override;

    std::string WizardAppDir;  // the file is WizardAppDir + "config.ini"
    bool WizardSaved = false;  // finished and written

    std::unique_ptr<Ui::TFrm_Wiz> ui;
    TBalloonHint* ballht1;
    QFont dlgFont1;  // the font dialog starts from the font chosen last

    void FormShow();
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btn4Click();
    void btn5Click();
    void Button1Click();
    void Button2Click();
    void chk_proxyClick();
    void chk_NeedClick();
    void edt_dirMouseMove();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string ConfigPath() const;
    void WriteSettings();  // throws EConvertError or IniWriteError
    void WriteFields(IniDocument& ini, const std::string& path);
    void ChooseFontFor(QLineEdit* field);
    static bool edt2KeyPress(const QKeyEvent& key);      // size fields: digits and "."
    static bool edt_protKeyPress(const QKeyEvent& key);  // port: digits
};

// Shows the wizard modally over `parent` with WizardAppDir = appDir; true when it saved.
bool ShowSettingsWizard(QWidget* parent, const std::string& appDir);
