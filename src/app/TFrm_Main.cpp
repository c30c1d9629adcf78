/*
 * Builds and runs the main window's shell. The constructor sets up the form (images, splitters,
 * list models, tool bars, popup menus, tray icon) and connects the shell's handlers. Subsystems
 * adopted through AdoptParts are reached through signals and through posted messages that event()
 * dispatches. Calls run in this order: construction, then FormCreate (folder, settings,
 * placement), then the first show or activation starts tmr1, whose single tick runs the start-up
 * (network check, optional wizard, chart cache test, refresh signal). Closing passes the exit
 * question and a settings save before EndProgram sets closing_, clears the alive flag and emits
 * Ended.
 */
#include "app/TFrm_Main.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <QCloseEvent>
#include <QShowEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "app/CommandGuard.h"
#include "app/ConfigStore.h"
#include "app/HelpPages.h"
#include "app/MainParts.h"
#include "app/Pictures.h"
#include "app/TAboutBox.h"
#include "app/TFrm_Wiz.h"
#include "app/WindowPlacement.h"
#include "lists/core/ChartCache.h"
#include "lists/core/SongListModel.h"
#include "platform/DateTime.h"
#include "platform/HttpClient.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "ui_TFrm_Main.h"
#include "widgets/CanvasAndFolder.h"
#include "widgets/ClickLabel.h"
#include "widgets/Dialogs.h"

// Set by the constructor; the destructor clears it only while it still points at this window.
TFrm_Main* Frm_Main = nullptr;

namespace {

// Atomic so Alive() can be read away from the GUI thread; set at construction, cleared by
// EndProgram and by the destructor.
std::atomic<bool> g_mainAlive{false};

}  // namespace

// Walks the getifaddrs list and stops at the first interface that is up and not loopback. A
// failing getifaddrs counts as no network.
bool NetworkPresent() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool present = false;
    for (ifaddrs* a = list; a && !present; a = a->ifa_next)
        present = (a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return present;
}

bool ChartCacheFresh(double lastTime, double now, int updateTime, const std::string& appDir) {
    std::error_code ec;
    // The error_code form of exists does not throw, so a path that cannot be checked counts as
    // missing and the cache as stale. appDir must end with a separator, since the path is joined
    // by plain concatenation.
    return CacheIsFresh(lastTime, updateTime, now) && std::filesystem::exists(appDir + "Cache/Top1.ini", ec);
}

QString TFrm_Main::TitleText() {
    return QStringLiteral("Vorlo音乐批量下载  Ver:") + VersionNumbers() + QStringLiteral("   Beta 3");
}

bool TFrm_Main::Alive() {
    return g_mainAlive;
}

TFrm_Main::TFrm_Main(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TFrm_Main>()) {
    ui->setupUi(this);
    Frm_Main = this;
    g_mainAlive = true;
    BuildForm();
    ConnectShellHandlers();
    // AppDir() is read when the lambda runs, so it sees the folder FormCreate sets later. A test
    // may replace showWizard before StartupSequence or Act_Opt calls it.
    showWizard = [this] { return ShowSettingsWizard(this, AppDir()); };
}

TFrm_Main::~TFrm_Main() {
    // Cleared first so workers checking Alive() stop stepping into the window before its parts are
    // destroyed.
    g_mainAlive = false;
    // The subsystems go first: they hold pointers to the widgets.
    parts_.reset();
    if (Frm_Main == this) Frm_Main = nullptr;
}

MainParts& TFrm_Main::AdoptParts(std::unique_ptr<MainParts> parts) {
    // Takes ownership. Any earlier parts are destroyed by the move assignment; the reference
    // returned is for the caller's wiring.
    parts_ = std::move(parts);
    return *parts_;
}

void TFrm_Main::BuildForm() {
    il1 = MakeToolImages();
    il2 = MakeTrayImages();
    il3 = MakeJobStateImages();
    setWindowIcon(MakeProgramIcon());
    // The default size; FormCreate then applies the saved placement, or fits this size to the
    // screen.
    resize(815, 606);

    ui->rg_type->CollectItems();
    // Chart labels start black; hovering turns them blue and leaving turns them black again
    // (lb_t5MouseMove, lb_t5MouseLeave).
    for (TClickLabel* label : ChartLabels()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(pal);
    }
    // Carriage returns are removed so that only LF line ends reach the plain-text editor.
    ui->mmo2->setPlainText(QString::fromStdString(BuiltInRulesText(DefaultHosts())).remove('\r'));

    ui->stat1->AddPanel(250);
    // Panel 1 is the one whose drawn rectangle stat1DrawPanel keeps and PlaceProgressBar puts pbar
    // on.
    ui->stat1->AddPanel(200, true);

    ui->spl1->setStretchFactor(1, 1);
    // Only the right pane grows with the window. Of the default width 815, the left pane gets 169
    // and the right 646.
    ui->spl1->setSizes({169, 815 - 169});
    ui->spl2->setStretchFactor(0, 1);
    ui->spl2->setSizes({200, 188, 128});
    ui->spl3->setStretchFactor(2, 1);
    ui->spl3->setSizes({230, 61, 200});
    TrackSplitters(Splitters());

    // Both models are children of the window, so Qt deletes them with it.
    chartSongs = new SongListModel(SongListModel::Kind::Chart, this);
    foundSongs = new SongListModel(SongListModel::Kind::Search, this);
    ui->lv_top->setModel(chartSongs);
    ui->lv_Search->setModel(foundSongs);
    SetColumnWidths();
    ApplyActionImages();
    BuildToolBars();
    BuildPopupMenus();
    BuildTrayIcon();

    // Every action's key works anywhere in the window, also those no menu of the window shows.
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->shortcutContext() == Qt::WindowShortcut) addAction(a);

    // tmr1 is started only by the first activation and stopped on its first tick, so the start-up
    // runs once, about half a second after the window first shows.
    tmr1.setInterval(500);
    trayCycle.setInterval(300);
}

std::vector<TClickLabel*> TFrm_Main::ChartLabels() const {
    return {ui->lb_t5, ui->lb_t1, ui->lb_xy, ui->lb_mg, ui->lb_lg,
            ui->lb_jq, ui->lb_lj, ui->lb_dj, ui->lb_yg, ui->Lb_Flash};
}

void TFrm_Main::SetColumnWidths() {
    struct Widths {
        QTreeView* list;
        std::vector<int> widths;
    };
    const Widths all[] = {
        {ui->lv_top, {50, 150, 80, 250}},
        {ui->lv_Search, {100, 60, 100, 50, 50, 50, 200}},
        {ui->lv_down, {150, 80, 50, 70, 70, 70, 150, 100}},
    };
    for (const Widths& w : all) {
        // The lambda copies the list pointer and widths because the connection outlives the local
        // table.
        auto apply = [list = w.list, widths = w.widths] {
            for (size_t i = 0; i < widths.size(); ++i) list->setColumnWidth(static_cast<int>(i), widths[i]);
        };
        apply();
        // A view over a model gets its columns when the model is set, after the form is built.
        connect(w.list->header(), &QHeaderView::sectionCountChanged, w.list, [apply](int before, int) {
            // Only the step from no columns to some reapplies the widths, so later changes between
            // non-zero counts keep the user's widths.
            if (before == 0) apply();
        });
    }
}

void TFrm_Main::ApplyActionImages() {
    // Each direct child action whose ImageIndex property is zero or more takes that image from
    // il1; others keep their icon. The four field buttons below are not actions, so they get fixed
    // indexes.
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        QVariant index = a->property("ImageIndex");
        if (index.isValid() && index.toInt() >= 0) a->setIcon(il1.Icon(index.toInt()));
    }
    ui->btn_Borw->setIcon(il1.Icon(10));
    ui->btn_loop->setIcon(il1.Icon(18));
    ui->btn_ran->setIcon(il1.Icon(17));
    ui->btn_sd->setIcon(il1.Icon(12));
}

namespace {

// One entry of a tool bar: an action (its button gets `buttonName`), a field, or a separator.
struct ToolEntry {
    QAction* action = nullptr;
    const char* buttonName = nullptr;
    QWidget* widget = nullptr;
};

// Lays the bar out in the given order. The form puts the bar's fields in first; they are taken
// out and put back at their places.
void LayOutToolBar(QToolBar* bar, const std::vector<ToolEntry>& entries) {
    // Fields the form put on the bar are found through their wrapping actions. Those actions are
    // kept so the same widgets can be added back in the listed order.
    std::map<QWidget*, QAction*> fieldActions;
    for (QAction* a : bar->actions())
        if (QWidget* w = bar->widgetForAction(a)) fieldActions[w] = a;
    for (auto& [widget, action] : fieldActions) bar->removeAction(action);
    // An entry with neither action nor widget ({} in the lists) becomes a separator.
    for (const ToolEntry& e : entries) {
        if (e.action) {
            bar->addAction(e.action);
            // widgetForAction gives the button the bar just made for the action; naming it lets
            // other code find it by objectName.
            bar->widgetForAction(e.action)->setObjectName(e.buttonName);
        } else if (e.widget) {
            // at() throws if an entry names a widget that was not on this bar.
            bar->addAction(fieldActions.at(e.widget));
            // Visibility is set explicitly after the move: every field shows except pbar, which
            // stays hidden until PlaceProgressBar puts it on the status bar.
            e.widget->setVisible(e.widget->objectName() != "pbar");
        } else {
            bar->addSeparator();
        }
    }
}

}  // namespace

void TFrm_Main::BuildToolBars() {
    ui->tlb1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ui->tlb1->setFixedHeight(29);
    LayOutToolBar(ui->tlb1, {
                                {ui->Act_Down, "btn_AddDown"},
                                {ui->Act_Pause, "btn_Pause"},
                                {ui->act_jobDel, "btn_DelTask"},
                                {},
                                {ui->Act_Opt, "btn_Opt"},
                                {},
                                {nullptr, nullptr, ui->edt_dir},
                                {nullptr, nullptr, ui->btn_Borw},
                                {},
                                {ui->Act_About, "btnAbout"},
                                {nullptr, nullptr, ui->pbar},
                                {},
                                {ui->Act_Exit, "btn_exit"},
                            });
    LayOutToolBar(ui->tlb2, {
                                {ui->Act_play, "btn_play"},
                                {},
                                {ui->Act_Ps, "btn_ps"},
                                {ui->Act_Pstop, "btn_st"},
                                {},
                                {ui->Act_prv, "btn_prv"},
                                {ui->Act_Next, "btn_Next"},
                                {},
                                {nullptr, nullptr, ui->btn_loop},
                                {nullptr, nullptr, ui->btn_ran},
                                {},
                                {nullptr, nullptr, ui->btn_sd},
                            });
    // Repeat and shuffle: at most one down, both may be up.
    for (QToolButton* b : {ui->btn_loop, ui->btn_ran}) {
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            QToolButton* other = b == ui->btn_loop ? ui->btn_ran : ui->btn_loop;
            // Unchecking the other button runs its own handler with down false, which does
            // nothing, so the two handlers never loop.
            if (down && other->isChecked()) other->setChecked(false);
        });
    }
}

void TFrm_Main::BuildPopupMenus() {
    // Menus are children of the window and are deleted with it; the objectName lets other code
    // find them.
    auto makeMenu = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(name);
        return m;
    };
    pm_down = makeMenu("pm_down");
    pm_down->addAction(ui->Act_Down);
    pm_down->addSeparator();
    pm_down->addAction(ui->A6);
    pm_down->addSeparator();
    pm_down->addAction(ui->U1);
    pm_down->addAction(ui->Act_RefreshTop);

    pm_job = makeMenu("pm_job");
    pm_job->addActions({ui->Act_start, ui->Act_Pause});
    pm_job->addSeparator();
    pm_job->addAction(ui->Act_Skip);
    pm_job->addSeparator();
    pm_job->addActions({ui->act_jobDel, ui->act_jobDelall});

    // A separate action stands in for Act_Del so Delete can be bound to lv_list alone. Triggering
    // it forwards to Act_Del, and each later change of Act_Del's enabled state is copied onto it.
    pm_list_Del = new QAction(ui->Act_Del->icon(), ui->Act_Del->text(), this);
    pm_list_Del->setObjectName("pm_list_Del");
    pm_list_Del->setShortcut(QKeySequence(Qt::Key_Delete));
    // With WidgetShortcut the key acts only while lv_list has the focus. It is also why
    // BuildForm's loop, which takes only window-wide actions, leaves this action out.
    pm_list_Del->setShortcutContext(Qt::WidgetShortcut);
    connect(pm_list_Del, &QAction::triggered, ui->Act_Del, &QAction::trigger);
    connect(ui->Act_Del, &QAction::enabledChanged, pm_list_Del, &QAction::setEnabled);
    pm_list = makeMenu("pm_list");
    pm_list->addAction(ui->Act_play);
    pm_list->addSeparator();
    pm_list->addActions({pm_list_Del, ui->Act_DelAll});

    pm2 = makeMenu("pm2");
    pm2->addAction(ui->S3);
    pm2->addSeparator();
    pm2->addActions({ui->D2, ui->A3});

    pm3 = makeMenu("pm3");
    pm3->addAction(ui->S4);
    pm3->addSeparator();
    pm3->addAction(ui->A4);

    // A popup item's key works while the control that carries the popup has the focus.
    ui->lv_top->addAction(ui->A6);
    ui->lv_Search->addAction(ui->A6);
    ui->lv_list->addAction(pm_list_Del);
    ui->pb2->addAction(ui->S3);

    const std::pair<QWidget*, QMenu*> carriers[] = {
        {ui->lv_top, pm_down}, {ui->lv_Search, pm_down}, {ui->lv_down, pm_job}, {ui->lv_list, pm_list}, {ui->pb2, pm2},
    };
    for (auto [control, menu] : carriers) {
        connect(control, &QWidget::customContextMenuRequested, this, [this, control, menu](const QPoint& pos) {
            // Set before the popup so the menu's aboutToShow handlers can tell which control
            // asked.
            PopupComponent = control;
            auto* view = qobject_cast<QAbstractScrollArea*>(control);
            // For scroll areas (the tree views) the request's position is in viewport coordinates,
            // so it is mapped from the viewport; other controls map from themselves.
            QWidget* origin = view ? view->viewport() : control;
            menu->popup(origin->mapToGlobal(pos));
        });
    }
}

void TFrm_Main::BuildTrayIcon() {
    // The icon starts hidden. FormSysCommand shows it on minimise and S4Click hides it on restore.
    // pm3 must already exist, so BuildPopupMenus runs first.
    trycn1 = new QSystemTrayIcon(il2.Icon(0), this);
    trycn1->setObjectName("trycn1");
    trycn1->setToolTip(QStringLiteral("Vorlo音乐批量下载"));
    trycn1->setContextMenu(pm3);
}

void TFrm_Main::ConnectShellHandlers() {
    connect(&tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    connect(&trayCycle, &QTimer::timeout, this, [this] {
        // Steps through il2's pictures in a loop; il2.Count() must not be zero for the modulo.
        trayPicture_ = (trayPicture_ + 1) % il2.Count();
        trycn1->setIcon(il2.Icon(trayPicture_));
    });
    connect(ui->stat1, &TStatusBar::PanelDrawn, this, &TFrm_Main::stat1DrawPanel);
    for (TClickLabel* label : ChartLabels()) {
        connect(label, &TClickLabel::mouseMoved, this, &TFrm_Main::lb_t5MouseMove);
        connect(label, &TClickLabel::mouseLeft, this, &TFrm_Main::lb_t5MouseLeave);
    }
    connect(ui->btn_Borw, &QToolButton::clicked, this, [this] { btn_BorwClick(); });
    connect(ui->Act_Opt, &QAction::triggered, this, [this] { Act_OptExecute(); });
    connect(ui->Act_About, &QAction::triggered, this, [this] { Act_AboutExecute(); });
    connect(ui->Act_Exit, &QAction::triggered, this, [this] { Act_ExitExecute(); });
    connect(ui->A4, &QAction::triggered, this, [this] { A4Click(); });
    connect(ui->S4, &QAction::triggered, this, [this] { S4Click(); });
    // Connected to toggled rather than triggered, so a check change made in code also shows or
    // hides the panel.
    connect(ui->N8, &QAction::toggled, this, [this] { N8Click(); });
    connect(ui->N9, &QAction::toggled, this, [this] { N9Click(); });
    connect(ui->Faq, &QAction::triggered, this, [this] { FaqClick(); });
    connect(ui->K1, &QAction::triggered, this, [this] { K1Click(); });
    connect(ui->N3, &QAction::triggered, this, [this] { N3Click(); });
    connect(ui->pgc1, &QTabWidget::currentChanged, this, &TFrm_Main::pgc1Change);
    connect(trycn1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Double-clicking the tray icon restores the window, the same as pm3's S4 item.
        if (r == QSystemTrayIcon::DoubleClick) S4Click();
    });
}

void TFrm_Main::SetMessageHandler(int msg, MessageHandler handler) {
    // Replaces any handler already set for that number. An empty function still claims the
    // message, so event() consumes it without acting.
    messageHandlers_[msg] = std::move(handler);
}

bool TFrm_Main::event(QEvent* e) {
    // A registered event type is taken to be a WindowMessage, so a number registered here must
    // only be posted as one. Its handler runs inside Guarded, which shows the error of a failing
    // step, and the event is consumed.
    auto it = messageHandlers_.find(static_cast<int>(e->type()));
    if (it != messageHandlers_.end()) {
        auto* m = static_cast<WindowMessage*>(e);
        if (it->second) Guarded(this, [&] { it->second(m->WParam, m->LParam); });
        return true;
    }
    // Activation is noticed here and still passed on to the base class.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(e);
}

// ---- creation and start-up

void TFrm_Main::FormCreate() {
    // A failing step shows its error and skips the steps after it; the window stays as it is.
    bool placed = false;
    Guarded(this, [this, &placed] {
        SetAppDir(locateAppDir ? locateAppDir() : ProgramFolder());
        setWindowTitle(TitleText());
        // The mixer (and the sound server's client libraries it loads) is read once the window
        // shows, so it costs the start nothing.
        QTimer::singleShot(0, this, &TFrm_Main::volumeReadDue);
        LoadConfig();
        // placed is true only when a saved placement was applied; the fit-to-screen step below is
        // then skipped.
        placed = ApplyPlacement(*this, Splitters(), ReadWindowPlacement(ConfigFilePath(), Splitters().size()));
        // Emitted after LoadConfig, so the scan sees the save folder just read.
        emit playListScanDue();
        ui->pgc1->setCurrentIndex(0);
        ui->nb1->setCurrentIndex(0);
    });
    // Also runs when the guarded block failed early, because placed then stays false.
    if (QScreen* screen = this->screen(); screen && !placed) {
        // A small screen (768 pixels at 1.5x scaling) gets a window that fits it.
        const QRect area = screen->availableGeometry();
        // frameExtra is the title bar and borders, so the whole frame stays inside the work area.
        // For example, an area of 800x560 with a 0x30 frame bounds the default 815x606 to 800x530.
        const QSize frameExtra = frameGeometry().size() - size();
        resize(size().boundedTo(area.size() - frameExtra).expandedTo(minimumSizeHint()));
        QRect frame = frameGeometry();
        // Centres the frame, not just the client area, in the available area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFrm_Main::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The first showing counts as the first activation: a desktop whose window manager keeps the
    // focus elsewhere (or none at all) must not hold the start-up back for ever.
    if (!e->spontaneous()) FormActivate();
}

void TFrm_Main::FormActivate() {
    // Later activations and show events return here, so tmr1 never starts twice.
    if (firstActivation_) return;
    firstActivation_ = true;
    tmr1.start();
}

void TFrm_Main::tmr1Timer() {
    // Stopped first so the sequence runs only once, even if it throws or runs past the interval.
    tmr1.stop();
    Guarded(this, [this] { StartupSequence(); });
}

void TFrm_Main::StartupSequence() {
    const bool online = networkPresent ? networkPresent() : NetworkPresent();
    if (!online) {
        Dialogs::ShowMessage(this, QStringLiteral("程序检测到你的电脑未接入互联网,请检查网络设置。"));
        // close() still asks the exit question. Only a confirmed exit sets closing_ and stops the
        // sequence; answering No goes on with the start-up without a network.
        close();
        if (closing_) return;
    }
    // After a finished, saved wizard the file has changed, so the settings are read again.
    if (ConfigInfo.Show_Wiz && showWizard && showWizard()) LoadConfig();
    // A fresh cache with the chart file present needs no refresh: the start-up ends here and pbar
    // stays hidden on the tool bar.
    if (ChartCacheFresh(ConfigInfo.LastTime, Now(), ConfigInfo.UpdateTime, AppDir())) return;
    // pbar is moved before the signal so the refresh's handlers find it on the status bar.
    PlaceProgressBar();
    emit startupRefreshDue();
}

void TFrm_Main::PlaceProgressBar() {
    QProgressBar* bar = ui->pbar;
    // Only the first call removes pbar's tool-bar action and reparents the bar; later calls just
    // hide it and set its geometry.
    if (bar->parentWidget() != ui->stat1) {
        for (QAction* a : ui->tlb1->actions())
            if (ui->tlb1->widgetForAction(a) == bar) ui->tlb1->removeAction(a);
        bar->setParent(ui->stat1);
    }
    bar->hide();
    // Not drawn yet (a status bar hidden from the start): where the panel lies now.
    QRect r = ProgressPanelRect;
    // ProgressPanelRect stays null until stat1 has drawn panel 1 once.
    if (r.isNull()) {
        QWidget* panel = ui->stat1->Panel(1);
        r = QRect(panel->mapTo(ui->stat1, QPoint(0, 0)), panel->size());
    }
    // setGeometry is bounded by the minimum and maximum sizes, so any limits the form set are
    // lifted first.
    bar->setMinimumSize(0, 0);
    bar->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    bar->setGeometry(r);
}

// ---- settings

void TFrm_Main::LoadConfig() {
    // The current selection goes in; whatever value item holds afterwards is applied back to
    // rg_type.
    int item = ui->rg_type->ItemIndex();
    ::LoadConfig(ConfigInfo, ConfigFilePath(), item);
    // The proxy the user set applies to every connection from now on.
    HttpClient::SetProxy(HttpProxyOf(ConfigInfo.Proxy));
    ui->rg_type->SetItemIndex(item);
    ui->edt_dir->setText(QString::fromStdString(ConfigInfo.SaveDir));
}

void TFrm_Main::SaveConfig() {
    ::SaveConfig(ConfigInfo, ConfigFilePath(), ui->rg_type->ItemIndex());
    // Written after the settings. If the settings write throws, the placement is not written and
    // the exception reaches FormClose.
    WriteWindowPlacement(ConfigFilePath(), CurrentPlacement(*this, Splitters()));
}

std::vector<QSplitter*> TFrm_Main::Splitters() const {
    // Placement is saved and restored in this order; reordering would swap saved sizes between the
    // splitters.
    return {ui->spl1, ui->spl2, ui->spl3};
}

// ---- exit

bool TFrm_Main::FormCloseQuery() {
    QString question = QStringLiteral("你确定要退出吗？");
    // The running count is added only while it is above zero, for example 3 running downloads add
    // the note with 3.
    if (runningJobs_ > 0) question += QStringLiteral("（有 %1 个任务正在下载）").arg(runningJobs_);
    return Dialogs::Confirm(this, question);
}

bool TFrm_Main::FormClose() {
    // Only std::exception is caught; anything else passes on to the caller.
    try {
        SaveConfig();
        return true;
    } catch (const std::exception& e) {
        if (endingSession_) {
            std::fprintf(stderr, "vorlo: %s\n", e.what());
            return true;
        }
        // The settings could not be written: the close is abandoned and the program runs on.
        Dialogs::ShowMessage(this, QString::fromUtf8(e.what()));
        return false;
    }
}

// Not through close(): a close already under way (its question up) would swallow it.
void TFrm_Main::EndSession() {
    // A repeated call, or one after a confirmed exit, does nothing. FormClose's result is not used
    // because endingSession_ makes it return true either way.
    if (closing_) return;
    endingSession_ = true;
    FormClose();
    EndProgram();
}

void TFrm_Main::closeEvent(QCloseEvent* e) {
    if (closing_) {  // the program is ending: the quit closes every window, this one too
        e->accept();
        return;
    }
    // The settings are saved only after the user confirms. A No answer or a failed save ignores
    // the event and the window stays.
    if (!FormCloseQuery() || !FormClose()) {
        e->ignore();
        return;
    }
    e->accept();
    EndProgram();
}

void TFrm_Main::EndProgram() {
    // Set before Ended so the quit that follows passes straight through closeEvent.
    closing_ = true;
    g_mainAlive = false;
    trycn1->hide();
    emit Ended();
}

void TFrm_Main::Act_ExitExecute() {
    // Goes through closeEvent, so the exit question and the save still apply.
    close();
}

void TFrm_Main::A4Click() {
    // The tray menu's exit item closes the same way as Act_Exit.
    close();
}

// ---- tray

void TFrm_Main::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(e);
        // Reacts only to the step into the minimised state, not to other state changes while
        // already minimised.
        if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) FormSysCommand(SC_MINIMIZE);
    }
}

void TFrm_Main::FormSysCommand(int command) {
    if (command != SC_MINIMIZE) return;
    // Without a tray there would be no icon to bring the window back (and a second start is
    // refused): the window then stays minimised on the task bar. A tray that appears later is used.
    if (!(trayAvailable ? trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable())) return;
    // With downloads running the picture cycles. Otherwise it shows picture 3, and trayPicture_ is
    // set to match so a later cycle continues after it.
    if (runningJobs_ > 0) {
        trayCycle.start();
    } else {
        trayPicture_ = 3;
        trycn1->setIcon(il2.Icon(3));
    }
    trycn1->show();
    // The balloon's timeout is 10000 ms.
    trycn1->showMessage(QStringLiteral("Vorlo音乐批量下载"), QStringLiteral("程序已经最小化，要恢复\n显示请双击这里。"),
                        QSystemTrayIcon::Information, 10000);
    // Minimize to tray: the window leaves the task bar until it is restored from the tray.
    QTimer::singleShot(0, this, [this] {
        // Deferred to the next event-loop turn so the minimise completes first; a restore or exit
        // in between cancels the hide.
        if (isMinimized() && !closing_) hide();
    });
}

void TFrm_Main::S4Click() {
    trycn1->hide();
    // Clears only the minimised bit, so a maximised state is kept. show() is needed because the
    // minimise hid the window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- small shell commands

void TFrm_Main::stat1DrawPanel(int index, const QRect& rect) {
    // Only panel 1's rectangle is kept, for PlaceProgressBar.
    if (index == 1) ProgressPanelRect = rect;
}

// Shared by all ten chart labels; the signal passes the label.
void TFrm_Main::lb_t5MouseMove(TClickLabel* label) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(pal);
}

void TFrm_Main::lb_t5MouseLeave(TClickLabel* label) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
}

void TFrm_Main::btn_BorwClick() {
    std::string folder;
    const std::string desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    // Starts at the desktop. Cancelling leaves the field and ConfigInfo.SaveDir unchanged; a new
    // folder stays in memory until SaveConfig writes it.
    if (!BrowseForFolder(this, "选择保存路径", desktop, folder)) return;
    ui->edt_dir->setText(QString::fromStdString(folder));
    ConfigInfo.SaveDir = folder;
}

void TFrm_Main::Act_OptExecute() {
    Guarded(this, [this] {
        // Runs the wizard whatever Show_Wiz says; the settings are reloaded only after a finished,
        // saved wizard.
        if (showWizard && showWizard()) LoadConfig();
    });
}

void TFrm_Main::Act_AboutExecute() {
    TAboutBox box(this);
    box.exec();
}

void TFrm_Main::N8Click() {
    ui->stat1->setVisible(ui->N8->isChecked());
}

void TFrm_Main::N9Click() {
    ui->pnl1->setVisible(ui->N9->isChecked());
}

void TFrm_Main::FaqClick() {
    // An empty section opens the help page as a whole.
    OpenHelp({});
}

void TFrm_Main::K1Click() {
    OpenHelp(HelpPages::Updates);
}

void TFrm_Main::N3Click() {
    OpenHelp(HelpPages::Feedback);
}

void TFrm_Main::OpenHelp(const QString& section) {
    const QString file = helpFile ? helpFile() : HelpPages::HelpFile();
    // An empty name means no help file was found.
    if (file.isEmpty()) {
        Dialogs::ShowMessage(this, QStringLiteral("找不到帮助文件（share/vorlo/help/index.html），请重新安装本程序。"));
        return;
    }
    const QUrl url = HelpPages::HelpUrl(file, section);
    // When no browser takes the address, the message names the file so it can be opened by hand.
    if (!(openUrl ? openUrl(url) : QDesktopServices::openUrl(url)))
        Dialogs::ShowMessage(
            this, QStringLiteral("无法打开浏览器。帮助页面在：\n") + file + QStringLiteral("\n请用浏览器打开它。"));
}

void TFrm_Main::pgc1Change(int index) {
    if (index == 1) ui->pnl2->update();
}
