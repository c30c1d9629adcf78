/*
 * Runs a three-page settings dialog. Each requested show fills the fields from config.ini in
 * WizardAppDir, with defaults for missing keys. Back and Next step between the pages, and Finish
 * on the last page writes the fields back and accepts. ShowSettingsWizard is the entry point: it
 * sets WizardAppDir before exec and returns WizardSaved. Event filters limit the size and port
 * fields to their characters and show a one-time hint over the folder field; the font buttons pick
 * a font and then a colour for each lyric field.
 */
#include "app/TFrm_Wiz.h"

#include <QKeyEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

#include "app/BalloonHint.h"
#include "app/ConfigStore.h"
#include "ui_TFrm_Wiz.h"
#include "widgets/CanvasAndFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/FontConvert.h"

// Shared by the whole process: once the hint has shown, no wizard shows it again during the run.
bool BalloonShown = false;

namespace {

const QString kNext = QStringLiteral("下一步(&N)");
const QString kFinish = QStringLiteral("完成");

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

void SetText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

// A spin field's value: a text that is not a whole number counts as the minimum, others are
// brought into range.
int SpinValue(const QSpinBox* spin) {
    bool ok = false;
    // cleanText is read instead of value(), so text typed but not yet committed counts. For
    // example, with range 1..10, "15" gives 10, and "abc" or empty gives 1.
    int v = spin->cleanText().toInt(&ok);
    if (!ok) return spin->minimum();
    return std::clamp(v, spin->minimum(), spin->maximum());
}

const QString kSizeCharacters = QStringLiteral("0123456789.");
const QString kPortCharacters = QStringLiteral("0123456789");

bool OnlyAllowed(const QString& text, const QString& allowed) {
    // Characters that are not printable, such as a pasted line end, are skipped rather than
    // refused; an empty text passes.
    for (QChar c : text)
        if (c.isPrint() && !allowed.contains(c)) return false;
    return true;
}

// Keys that type a printable character pass only when it is allowed, and the paste key only when
// the clipboard holds nothing else. Editing and navigation keys (Backspace, Delete, arrows,
// Home/End, Tab) and other shortcuts (Ctrl+A, Ctrl+Z, ...) type no printable character and pass.
bool TypedCharacterAllowed(const QKeyEvent& key, const QString& allowed) {
    // Paste is checked first because it is itself a Ctrl chord, which the next line would let
    // through.
    if (key.matches(QKeySequence::Paste)) return OnlyAllowed(QGuiApplication::clipboard()->text(), allowed);
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return true;
    return OnlyAllowed(key.text(), allowed);
}

}  // namespace

TFrm_Wiz::TFrm_Wiz(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::TFrm_Wiz>()) {
    ui->setupUi(this);
    setFixedSize(626, 421);
    QFont simSun;
    // A list of families: the first one installed is used.
    simSun.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    simSun.setPixelSize(12);
    setFont(simSun);
    ballht1 = new TBalloonHint(this);
    // The font dialog starts from dlgFont1, and ChooseFontFor keeps the last chosen font there, so
    // each choice starts from the one before.
    dlgFont1.setFamilies({QStringLiteral("MS Sans Serif")});
    dlgFont1.setPixelSize(11);

    for (QLineEdit* edit : {ui->edt_mp3, ui->edt_wma, ui->edt_rm, ui->edt_flash, ui->edt_prot}) {
        edit->installEventFilter(this);
        // Input methods are off on these fields, so composed text cannot reach them without
        // passing the key filter.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    // Mouse tracking gives MouseMove events with no button held, which the hint waits for.
    ui->edt_dir->setMouseTracking(true);
    ui->edt_dir->installEventFilter(this);
    for (QSpinBox* spin : {ui->se_up, ui->se_maxjob, ui->se_timeout, ui->se_MinSp})
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    connect(ui->btn1, &QPushButton::clicked, this, &TFrm_Wiz::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &TFrm_Wiz::btn2Click);
    connect(ui->btn3, &QPushButton::clicked, this, &TFrm_Wiz::btn3Click);
    connect(ui->btn4, &QPushButton::clicked, this, &TFrm_Wiz::btn4Click);
    connect(ui->btn5, &QPushButton::clicked, this, &TFrm_Wiz::btn5Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrm_Wiz::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrm_Wiz::Button2Click);
    // Connected to toggled, so FormShow's setChecked also enables or disables the groups.
    connect(ui->chk_proxy, &QCheckBox::toggled, this, &TFrm_Wiz::chk_proxyClick);
    connect(ui->chk_Need, &QCheckBox::toggled, this, &TFrm_Wiz::chk_NeedClick);

    ui->nb1->setCurrentIndex(0);  // FormCreate
}

TFrm_Wiz::~TFrm_Wiz() = default;

std::string TFrm_Wiz::ConfigPath() const {
    // WizardAppDir must end with a separator, since the path is joined by concatenation.
    return WizardAppDir + "config.ini";
}

void TFrm_Wiz::showEvent(QShowEvent* event) {
    // Only a show asked for by the program fills the fields; a spontaneous one from the window
    // system does not overwrite edits in progress.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TFrm_Wiz::FormShow() {
    const std::string path = ConfigPath();
    const IniDocument ini = IniDocument::Load(path);

    std::string saveDir;
    // Find tells a missing key from an empty one, so only a missing SaveDir takes the default
    // folder.
    if (!ini.Find("Config", "SaveDir", saveDir)) saveDir = DefaultSaveDir();
    SetText(ui->edt_dir, saveDir);
    ui->chk_autoName->setChecked(ini.ReadBool("Config", "Auto_ReName", true));
    ui->chk_autoPlay->setChecked(ini.ReadBool("Config", "AutoPlay", true));
    ui->se_up->setValue(ini.ReadInteger("Config", "UpdateTime", 5));
    ui->chk_Wiz->setChecked(ini.ReadBool("Config", "Show_Wiz", true));

    ui->se_maxjob->setValue(ini.ReadInteger("Job", "MaxJob", 5));
    ui->se_MinSp->setValue(ini.ReadInteger("Job", "MinSpeed", 5));
    SetText(ui->edt_mp3, ini.ReadString("Job", "MinMp3", ConfigDefaults::MinMp3));
    SetText(ui->edt_wma, ini.ReadString("Job", "MinWma", ConfigDefaults::MinWma));
    SetText(ui->edt_rm, ini.ReadString("Job", "MinRm", ConfigDefaults::MinRm));
    SetText(ui->edt_flash, ini.ReadString("Job", "MinFlash", ConfigDefaults::MinFlash));
    ui->se_timeout->setValue(ini.ReadInteger("Job", "MaxTime", 30));

    ui->chk_AutoLrc->setChecked(ini.ReadBool("Lrc", "AutoShowLrc", true));
    SetText(ui->edt_f1, ini.ReadString("Lrc", "LrcFont1", ConfigDefaults::LrcFont1));
    SetText(ui->edt_f2, ini.ReadString("Lrc", "LrcFont2", ConfigDefaults::LrcFont2));
    SetText(ui->edt_f3, ini.ReadString("Lrc", "LrcFont3", ConfigDefaults::LrcFont3));

    ui->chk_proxy->setChecked(ini.ReadBool("Proxy", "UseProxy", false));
    // Proxy fields are filled only while the proxy is on; otherwise they keep the form's values.
    if (ui->chk_proxy->isChecked()) {
        ui->grp4->setEnabled(true);
        SetText(ui->edt_host, ini.ReadString("Proxy", "Host", ""));
        SetText(ui->edt_prot, ini.ReadString("Proxy", "Port", ConfigDefaults::Port));
        ui->chk_Need->setChecked(ini.ReadBool("Proxy", "NeedPwd", false));
        if (ui->chk_Need->isChecked()) {
            ui->grp5->setEnabled(true);
            SetText(ui->edt_user, ini.ReadString("Proxy", "UserName", ""));
            // The password is read only when the proxy needs one.
            SetText(ui->edt_pwd, LoadProxyPassword(ini, path));
        } else {
            ui->grp5->setEnabled(false);
        }
    } else {
        ui->grp4->setEnabled(false);
    }
}

void TFrm_Wiz::btn3Click() {
    // One button serves as Next and Finish; its text tells which, and it reads Finish only on page
    // 2.
    if (ui->btn3->text() == kFinish) {
        try {
            WriteSettings();
        } catch (const std::exception& e) {
            Dialogs::ShowMessage(this, QString::fromStdString(e.what()));
            return;  // stays open on its page
        }
        // Set only after a successful write, so a failed write leaves it false and the dialog
        // open.
        WizardSaved = true;
        accept();
        return;
    }
    // Trace: from page 0 it moves to 1 and enables Back; from 1 it moves to 2 and turns into
    // Finish. page never goes past 2.
    int page = ui->nb1->currentIndex();
    if (page < 2) ui->nb1->setCurrentIndex(++page);
    if (page == 2) ui->btn3->setText(kFinish);
    if (page == 1) ui->btn2->setEnabled(true);
}

void TFrm_Wiz::btn2Click() {
    int page = ui->nb1->currentIndex();
    if (page > 0) ui->nb1->setCurrentIndex(--page);
    // At page 0 Back is disabled. Stepping back from page 2 gives page 1, so the button reads Next
    // again.
    ui->btn2->setEnabled(page > 0);
    ui->btn3->setText(page == 2 ? kFinish : kNext);
}

void TFrm_Wiz::btn4Click() {
    reject();
}

// Keys written before a field that does not convert stay written, as with a key-by-key write.
void TFrm_Wiz::WriteSettings() {
    const std::string path = ConfigPath();
    // Loaded first, so keys the wizard has no field for are kept.
    IniDocument ini = IniDocument::Load(path);
    try {
        WriteFields(ini, path);
    } catch (const EConvertError&) {
        SaveConfigFile(ini, path);
        throw;
    }
    SaveConfigFile(ini, path);
}

// The order matters: a conversion error stops here. For example, text in edt_wma that does not
// convert keeps MaxJob, MinSpeed and MinMp3 but writes neither MinWma nor anything after it.
void TFrm_Wiz::WriteFields(IniDocument& ini, const std::string& path) {
    ini.WriteInteger("Job", "MaxJob", SpinValue(ui->se_maxjob));
    ini.WriteInteger("Job", "MinSpeed", SpinValue(ui->se_MinSp));
    ini.WriteFloat("Job", "MinMp3", StrToFloat(Text(ui->edt_mp3)));
    ini.WriteFloat("Job", "MinWma", StrToFloat(Text(ui->edt_wma)));
    ini.WriteFloat("Job", "MinRm", StrToFloat(Text(ui->edt_rm)));
    ini.WriteFloat("Job", "MinFlash", StrToFloat(Text(ui->edt_flash)));
    ini.WriteInteger("Job", "MaxTime", SpinValue(ui->se_timeout));

    ini.WriteBool("Config", "Show_Wiz", ui->chk_Wiz->isChecked());
    ini.WriteInteger("Config", "UpdateTime", SpinValue(ui->se_up));
    ini.WriteString("Config", "SaveDir", Text(ui->edt_dir));
    ini.WriteBool("Config", "Auto_ReName", ui->chk_autoName->isChecked());
    ini.WriteBool("Config", "AutoPlay", ui->chk_autoPlay->isChecked());

    ini.WriteBool("Lrc", "AutoShowLrc", ui->chk_AutoLrc->isChecked());
    ini.WriteString("Lrc", "LrcFont1", Text(ui->edt_f1));
    ini.WriteString("Lrc", "LrcFont2", Text(ui->edt_f2));
    ini.WriteString("Lrc", "LrcFont3", Text(ui->edt_f3));

    ini.WriteBool("Proxy", "UseProxy", ui->chk_proxy->isChecked());
    // With the proxy off, the file keeps its old Host, Port, NeedPwd and credentials.
    if (!ui->chk_proxy->isChecked()) return;
    ini.WriteString("Proxy", "Host", Text(ui->edt_host));
    ini.WriteInteger("Proxy", "Port", StrToInt(Text(ui->edt_prot)));
    ini.WriteBool("Proxy", "NeedPwd", ui->chk_Need->isChecked());
    if (!ui->chk_Need->isChecked()) return;
    ini.WriteString("Proxy", "UserName", Text(ui->edt_user));
    // SaveProxyPassword decides how the password is stored; it gets the file path as well.
    SaveProxyPassword(ini, path, Text(ui->edt_pwd));
}

void TFrm_Wiz::chk_proxyClick() {
    ui->grp4->setEnabled(ui->chk_proxy->isChecked());
}

void TFrm_Wiz::chk_NeedClick() {
    ui->grp5->setEnabled(ui->chk_Need->isChecked());
}

void TFrm_Wiz::btn1Click() {
    std::string desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    std::string folder;
    // Cancelling leaves the field as it was.
    if (BrowseForFolder(this, "选择文件保存位置", desktop, folder)) SetText(ui->edt_dir, folder);
}

void TFrm_Wiz::btn5Click() {
    ChooseFontFor(ui->edt_f1);
}

void TFrm_Wiz::Button1Click() {
    ChooseFontFor(ui->edt_f2);
}

void TFrm_Wiz::Button2Click() {
    ChooseFontFor(ui->edt_f3);
}

// Qt's font dialog has no colour: the colour dialog follows it, starting from the field's colour.
// Cancelling the colour keeps the field's colour with the chosen font; the character set stays.
void TFrm_Wiz::ChooseFontFor(QLineEdit* field) {
    QFont chosen = dlgFont1;
    if (!Dialogs::ChooseFont(this, chosen)) return;
    dlgFont1 = chosen;
    TFontRecord font;
    try {
        // Parsed from the field first, so the colour and character set carried there are kept.
        TextToFont(Text(field), font);
    } catch (const EConvertError&) {
        // a hand-edited colour that does not convert: the default colour then
    }
    ApplyQFont(chosen, font);
    QColor colour = ToQColor(font.Color);
    // Cancelling the colour dialog leaves the colour parsed from the field.
    if (Dialogs::ChooseColour(this, QStringLiteral("选择歌词颜色"), colour)) font.Color = FromQColor(colour);
    SetText(field, FontToText(font));
}

void TFrm_Wiz::edt_dirMouseMove() {
    if (BalloonShown) return;
    BalloonShown = true;
    ballht1->ShowBalloon(ui->btn1, QStringLiteral("提示"), QStringLiteral("单击这里更改文件存放位置。"), 300);
}

bool TFrm_Wiz::edt2KeyPress(const QKeyEvent& key) {
    return TypedCharacterAllowed(key, kSizeCharacters);
}

bool TFrm_Wiz::edt_protKeyPress(const QKeyEvent& key) {
    return TypedCharacterAllowed(key, kPortCharacters);
}

bool TFrm_Wiz::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        // Returning true consumes the key, so a refused character never reaches the field.
        if (watched == ui->edt_prot) return !edt_protKeyPress(key);
        if (watched == ui->edt_mp3 || watched == ui->edt_wma || watched == ui->edt_rm || watched == ui->edt_flash)
            return !edt2KeyPress(key);
    } else if (event->type() == QEvent::MouseMove && watched == ui->edt_dir) {
        edt_dirMouseMove();
    }
    // Everything else, allowed keys included, goes through the base filter on to the field.
    return QDialog::eventFilter(watched, event);
}

bool ShowSettingsWizard(QWidget* parent, const std::string& appDir) {
    // A local dialog: exec blocks until it closes. WizardAppDir must be set before exec, because
    // the show reads config.ini from it.
    TFrm_Wiz wizard(parent);
    wizard.WizardAppDir = appDir;
    wizard.exec();
    // False when the dialog was cancelled or closed, or when Finish failed to write.
    return wizard.WizardSaved;
}
