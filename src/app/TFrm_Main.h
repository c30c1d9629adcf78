#pragma once
// The main window: builds the form (every control under its own name in `ui`), owns the
// subsystems' controllers, hands them the posted window messages, and runs the shell's own
// sequences (creation, the one-time start-up, minimize to tray, exit). Where a sequence needs a
// subsystem it calls one of the hook slots below; the Wire files fill them, empty ones do nothing.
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

namespace Ui { class TFrm_Main; }
class QMenu;
class QUrl;
class QSplitter;
class QSystemTrayIcon;
class SongListModel;
class TClickLabel;

class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    // Builds the form only; FormCreate runs the creation steps once the hooks are in place.
    explicit TFrm_Main(QWidget* parent = nullptr);
    ~TFrm_Main() override;

    // Every control of the form, by its name: ui->lv_down, ui->Act_Down, ui->stat1 ...
    std::unique_ptr<Ui::TFrm_Main> ui;

    // Popup menus (objectName as here). Each pops up on its control's context-menu request, after
    // PopupComponent is set to that control; opening handlers connect to QMenu::aboutToShow.
    QMenu* pm_down = nullptr;   // lv_top, lv_Search
    QMenu* pm_job = nullptr;    // lv_down
    QMenu* pm_list = nullptr;   // lv_list
    QMenu* pm2 = nullptr;       // pb2
    QMenu* pm3 = nullptr;       // the tray icon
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
    QTimer tmr1;                  // 500 ms, the start-up sequence once
    QTimer trayCycle;             // 300 ms, the tray picture cycling
    QRect ProgressPanelRect;      // status panel 1 as last drawn, in stat1's coordinates

    // ---- Subsystem controllers, owned by the window, looked up by type.
    template <class T> T* AddPart(std::unique_ptr<T> part) {
        T* raw = part.get();
        parts_.emplace_back(std::move(part));
        return raw;
    }
    template <class T> T* Part() const {
        for (const auto& p : parts_)
            if (auto* t = dynamic_cast<T*>(p.get()))
                return t;
        return nullptr;
    }

    // ---- Posted window messages (WM_TRANSFER_DONE 1125, WM_ADDRESS_DONE 1126).
    using MessageHandler = std::function<void(intptr_t wParam, intptr_t lParam)>;
    void SetMessageHandler(int msg, MessageHandler handler);

    // ---- Hook slots, in the order the shell's sequences call them.
    // Program start, right after this window's creation (in this order): the delete dialog
    // Frm_del, then the wait window Frm_Wait.
    std::function<void()> createDeleteDialog;
    std::function<void()> createWaitWindow;
    // FormCreate, in step order:
    std::function<void()> createLyrics;          // 1: the lyrics document
    std::function<std::string()> locateAppDir;   // 2: the program folder; empty slot: ProgramFolder()
    std::function<int()> readVolume;             // 4: wave-output volume 0..65535, becomes tbar1's position
    std::function<void()> scanPlayList;          // 6: fills lv_list from the save folder
    // Start-up sequence (first tick of tmr1):
    std::function<bool()> networkPresent;        // empty slot: a non-loopback interface is up
    // Shows the settings wizard modally for AppDir(); true when it was finished and saved
    // (also used by Act_Opt). Filled with the settings wizard TFrm_Wiz at construction.
    std::function<bool()> showWizard;
    // The chart refresh when the cache is stale or chart 1's file is missing: writes SysCon.ini
    // when missing, starts the worker and shows the modal wait window without waiting; the worker's
    // end closes it and deletes SysCon.ini. pbar has been placed over status panel 1 before the call.
    std::function<void()> startupChartRefresh;
    // Minimize: true while downloads run (RunningJobs > 0); the tray icon then animates.
    std::function<bool()> jobsRunning;
    // Minimize: whether the desktop has a system tray now; empty slot: QSystemTrayIcon's answer.
    // Without one the window minimises to the task bar.
    std::function<bool()> trayAvailable;
    // Help menu: the help page's file (empty slot: HelpPages::HelpFile) and how an address is
    // opened (empty slot: QDesktopServices::openUrl; false when no browser took it).
    std::function<QString()> helpFile;
    std::function<bool(const QUrl&)> openUrl;
    // How many downloads run (RunningJobs), told in the exit question.
    std::function<int()> runningJobCount;
    // The window was resized (after the layout has followed).
    std::function<void()> formResize;

    // ---- Handlers of the shell.
    void FormCreate();
    void FormActivate();
    void tmr1Timer();
    void FormSysCommand(int command);   // SC_MINIMIZE (0xF020): the tray, when there is one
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
    // The exit was confirmed and the settings saved, or the session ended: the program ends.
    void Ended();

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildForm();
    void BuildToolBars();
    void BuildPopupMenus();
    void BuildTrayIcon();
    void ApplyActionImages();
    void SetColumnWidths();
    void ConnectShellHandlers();
    bool FormCloseQuery();
    bool FormClose();
    void EndProgram();   // the exit's last steps, once the settings are saved
    void StartupSequence();
    std::vector<QSplitter*> Splitters() const;

    std::vector<std::unique_ptr<QObject>> parts_;
    std::map<int, MessageHandler> messageHandlers_;
    bool firstActivation_ = false;
    bool closing_ = false;
    bool endingSession_ = false;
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
