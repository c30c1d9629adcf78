#pragma once
// The main window: builds the form (every control under its own name, see Form()), owns the
// subsystems (app/MainParts.h), hands them the posted window messages, and runs the shell's own
// sequences (creation, the one-time start-up, minimize to tray, exit). Where a sequence needs a
// subsystem it emits one of the signals below, which the Wire step connects.
#include <QMainWindow>
#include <QRect>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "widgets/ImageList.h"

namespace Ui {
class TFrm_Main;
}
class QMenu;
class QUrl;
class QSplitter;
class QSystemTrayIcon;
class SongListModel;
struct MainParts;
class TClickLabel;

class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    // Builds the form only; FormCreate runs the creation steps once the subsystems are wired.
    explicit TFrm_Main(QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // Every control of the form, by its name: Form().lv_down, Form().Act_Down, Form().stat1 ...
    // For the Wire step and tests; the window's own code uses `ui`.
    const Ui::TFrm_Main& Form() const { return *ui; }

    // Popup menus (objectName as here). Each pops up on its control's context-menu request, after
    // PopupComponent is set to that control; opening handlers connect to QMenu::aboutToShow.
    QMenu* pm_down = nullptr;  // lv_top, lv_Search
    QMenu* pm_job = nullptr;   // lv_down
    QMenu* pm_list = nullptr;  // lv_list
    QMenu* pm2 = nullptr;      // pb2
    QMenu* pm3 = nullptr;      // the tray icon
    QWidget* PopupComponent = nullptr;
    // pm_list's item for Act_Del, carrying its own key Del (only while lv_list has the focus); it
    // triggers Act_Del.
    QAction* pm_list_Del = nullptr;

    // The rows lv_top and lv_Search show (the chart shown, the search result); made with the form.
    SongListModel* chartSongs = nullptr;
    SongListModel* foundSongs = nullptr;

    // The ten chart labels in chart order (Tag 0 to 9): lb_t5, lb_t1, lb_xy ... Lb_Flash.
    std::vector<TClickLabel*> ChartLabels() const;

    // Tool bars, actions and play-list states (il1); tray pictures (il2); download-row states (il3).
    TImageList il1, il2, il3;

    QSystemTrayIcon* trycn1 = nullptr;
    QTimer tmr1;              // 500 ms, the start-up sequence once
    QTimer trayCycle;         // 300 ms, the tray picture cycling
    QRect ProgressPanelRect;  // status panel 1 as last drawn, in stat1's coordinates

    // ---- The subsystems (app/MainParts.h), made by the Wire step; none on a window built alone.
    MainParts* Parts() const { return parts_.get(); }
    MainParts& AdoptParts(std::unique_ptr<MainParts> parts);

    // ---- Posted window messages (WM_TRANSFER_DONE 1125, WM_ADDRESS_DONE 1126).
    using MessageHandler = std::function<void(intptr_t wParam, intptr_t lParam)>;
    void SetMessageHandler(int msg, MessageHandler handler);

    // ---- Questions the shell's sequences ask, injected so a test can answer them; an empty one
    // gets the answer noted.
    // FormCreate: the program folder; empty: ProgramFolder().
    std::function<std::string()> locateAppDir;
    // Start-up sequence: empty: a non-loopback interface is up.
    std::function<bool()> networkPresent;
    // Shows the settings wizard modally for AppDir(); true when it was finished and saved
    // (also used by Act_Opt). Filled with the settings wizard TFrm_Wiz at construction.
    std::function<bool()> showWizard;
    // Minimize: whether the desktop has a system tray now; empty: QSystemTrayIcon's answer.
    // Without one the window minimises to the task bar.
    std::function<bool()> trayAvailable;
    // Help menu: the help page's file (empty: HelpPages::HelpFile) and how an address is opened
    // (empty: QDesktopServices::openUrl; false when no browser took it).
    std::function<QString()> helpFile;
    std::function<bool(const QUrl&)> openUrl;

    // ---- Handlers of the shell.
    // How many downloads run (the job list's RunningJobs): told in the exit question; while any
    // run, the tray icon animates on minimize.
    void SetRunningJobs(int running) { runningJobs_ = running; }
    void FormCreate();
    void FormActivate();
    void tmr1Timer();
    void FormSysCommand(int command);  // SC_MINIMIZE (0xF020): the tray, when there is one
    void stat1DrawPanel(int index, const QRect& rect);
    void lb_t5MouseMove(TClickLabel* label);
    void lb_t5MouseLeave(TClickLabel* label);
    void btn_BorwClick();
    void Act_OptExecute();
    void Act_AboutExecute();
    void Act_ExitExecute();
    void A4Click();
    void S4Click();
    void N8Click();
    void N9Click();
    void FaqClick();
    void K1Click();
    void N3Click();
    // Opens the help page at `section` (whole when empty); says where the file is when no browser opens.
    void OpenHelp(const QString& section);
    void pgc1Change(int index);
    // Moves pbar from the tool bar onto status panel 1 (hidden, bounds of ProgressPanelRect).
    void PlaceProgressBar();

    // Settings: LoadConfig/SaveConfig with rg_type and edt_dir (see app/ConfigStore.h). SaveConfig
    // also keeps the window's placement ([Window], app/WindowPlacement.h); FormCreate restores it.
    void LoadConfig();
    void SaveConfig();

    // The exit without its question, for a termination signal or the desktop session's end. A
    // settings file that cannot be written is reported on stderr and the program ends all the same:
    // nobody is there to answer a message.
    void EndSession();

    // Whether the program is ending: the exit question answered Yes and the settings saved, or the
    // session ended.
    bool Closing() const { return closing_; }
    // False once the window is being destroyed or closed; workers check it before a window step.
    static bool Alive();

    // "Vorlo音乐批量下载  Ver:1.0   Beta 3"
    static QString TitleText();

signals:
    // FormCreate, once the window shows: the wave-output volume is due in tbar1.
    void volumeReadDue();
    // FormCreate, after the settings: the play list is due, filled from the save folder.
    void playListScanDue();
    // Start-up sequence, when the cache is stale or chart 1's file is missing: the chart refresh is
    // due (SysCon.ini written when missing, the worker started, the modal wait window shown without
    // waiting). pbar has been placed over status panel 1 before.
    void startupRefreshDue();
    // The exit was confirmed and the settings saved, or the session ended: the program ends.
    void Ended();

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::TFrm_Main> ui;

    void BuildForm();
    void BuildToolBars();
    void BuildPopupMenus();
    void BuildTrayIcon();
    void ApplyActionImages();
    void SetColumnWidths();
    void ConnectShellHandlers();
    bool FormCloseQuery();
    bool FormClose();
    void EndProgram();  // the exit's last steps, once the settings are saved
    void StartupSequence();
    std::vector<QSplitter*> Splitters() const;

    std::unique_ptr<MainParts> parts_;
    std::map<int, MessageHandler> messageHandlers_;
    bool firstActivation_ = false;
    bool closing_ = false;
    bool endingSession_ = false;
    int runningJobs_ = 0;
    int trayPicture_ = 0;
};

// The global reference to the one main window while it exists.
extern TFrm_Main* Frm_Main;

// At least one network interface other than loopback is up.
bool NetworkPresent();
// The start-up freshness test: whole days since lastTime (toward zero, negative for a future
// lastTime) not above updateTime, and appDir + "Cache/Top1.ini" exists.
bool ChartCacheFresh(double lastTime, double now, int updateTime, const std::string& appDir);

constexpr int SC_MINIMIZE = 0xF020;
