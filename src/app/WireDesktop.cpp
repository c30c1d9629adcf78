// The desktop around the main window: the player's media controls on the session bus (MPRIS) and
// notifications of ended jobs while the window is out of sight, with the tray balloon where no
// notification service answers.
#include <QAction>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <cmath>

#include "app/CommandGuard.h"
#include "app/MainParts.h"
#include "app/TFrm_Main.h"
#include "desktop/core/DesktopNotifier.h"
#include "desktop/core/MprisBridge.h"
#include "desktop/core/SessionBus.h"
#include "ui_TFrm_Main.h"

namespace {
constexpr double kSliderFull = 65535.0;  // tbar1's range is the mixer's

QString JobEndedText(const QString& title, bool completed) {
    const QString outcome = completed ? QStringLiteral("下载完成。") : QStringLiteral("下载失败。");
    return title.isEmpty() ? outcome : title + QStringLiteral("：") + outcome;
}
}  // namespace

void WireDesktop(TFrm_Main& f, MainParts& p) {
    const Ui::TFrm_Main& ui = f.Form();
    TPlayerPart* player = p.player.get();
    p.mpris = std::make_unique<MprisBridge>(player->Core, ConfigInfo);
    MprisBridge* mpris = p.mpris.get();

    QObject::connect(mpris, &MprisBridge::raiseRequested, &f, [&f] { f.S4Click(); });
    // Queued: the exit question is modal and the bus call that asked for it has its answer first.
    QObject::connect(mpris, &MprisBridge::quitRequested, ui.Act_Exit, &QAction::trigger, Qt::QueuedConnection);

    // Loop and random are the buttons' state: a request sets the button as a click would.
    const std::pair<QToolButton*, void (MprisBridge::*)(bool)> modes[] = {{ui.btn_loop, &MprisBridge::loopRequested},
                                                                          {ui.btn_ran, &MprisBridge::shuffleRequested}};
    for (auto [button, request] : modes) {
        QObject::connect(mpris, request, button, [player, button](bool on) {
            button->setChecked(on);
            player->btn_loopClick();
        });
        QObject::connect(button, &QToolButton::clicked, mpris, &MprisBridge::Refresh);
    }

    QSlider* volume = ui.tbar1;
    QObject::connect(volume, &QSlider::valueChanged, mpris, [mpris](int v) { mpris->SetVolume(v / kSliderFull); });
    QObject::connect(&f, &TFrm_Main::volumeReadDue, mpris,
                     [mpris, volume] { mpris->SetVolume(volume->value() / kSliderFull); });
    QObject::connect(mpris, &MprisBridge::volumeRequested, volume,
                     [volume](double v) { volume->setValue(static_cast<int>(std::lround(v * kSliderFull))); });

    p.notifier = std::make_unique<DesktopNotifier>();
    DesktopNotifier* notifier = p.notifier.get();
    QObject::connect(p.jobs.get(), &TJobList::jobEnded, notifier, [&f, notifier](const QString& title, bool completed) {
        if (f.isVisible() && !f.isMinimized()) return;  // the job list shows it
        notifier->Notify(QStringLiteral("Vorlo音乐批量下载"), JobEndedText(title, completed));
    });
    QObject::connect(notifier, &DesktopNotifier::unanswered, &f, [&f](const QString& title, const QString& text) {
        f.trycn1->showMessage(title, text, QSystemTrayIcon::Information, 10000);
    });

    ReachSessionBus(mpris, [mpris, notifier](const QDBusConnection& bus) {
        notifier->SetBus(bus);
        mpris->Register(bus);
    });
}
