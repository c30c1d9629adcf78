#include "player/FlashPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "service/ConfigInfo.h"

namespace {
constexpr const char* kHelperFile = "vorlo-flashview";
// A helper that does not end when asked to is killed after this long.
constexpr int kEndGraceMs = 3000;

// The same folder, however it is written (a trailing "/", a link).
bool SameFolder(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}
}  // namespace

QStringList TFlashPage::HelperCandidates() {
    // Code runs from these folders only: where `cmake --install` puts the helper (lib/vorlo/ beside
    // the program's bin/), and the build's output folder. Never the folder of the program itself,
    // the working folder or anywhere a download can land.
    QStringList candidates{
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/vorlo/") + kHelperFile)};
#ifdef VORLO_FLASHVIEW_DIR
    candidates << QDir(QStringLiteral(VORLO_FLASHVIEW_DIR)).filePath(kHelperFile);
#endif
    return candidates;
}

TFlashPage::TFlashPage(QWidget* wb1, QObject* parent) : QObject(parent), wb1_(wb1), candidates_(HelperCandidates()) {
    auto* layout = new QVBoxLayout(wb1_);
    layout->setContentsMargins(0, 0, 0, 0);
}

QString TFlashPage::FindHelper(QString& whyNot) const {
    whyNot = QStringLiteral("找不到Flash播放组件");
    for (const QString& path : candidates_) {
        if (!QFileInfo(path).isExecutable()) continue;
        // Whatever is downloaded there could take the helper's name and run as code.
        if (SameFolder(QFileInfo(path).absolutePath(), QString::fromStdString(ConfigInfo.SaveDir))) {
            whyNot = QStringLiteral(
                "Flash播放组件所在的文件夹也是下载文件夹，为安全起见不运行该组件。"
                "请在设置中换一个下载文件夹。");
            continue;
        }
        return path;
    }
    return {};
}

bool TFlashPage::Navigate(const std::string& swfPath) {
    Close();
    QString whyNot;
    const QString program = FindHelper(whyNot);
    if (program.isEmpty()) {
        SetNotice(whyNot);
        return false;
    }
    SetNotice(QStringLiteral("正在启动Flash播放组件..."));
    helper_ = new QProcess(this);
    helper_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(helper_, &QProcess::readyReadStandardOutput, this, &TFlashPage::ReadHelperOutput);
    connect(helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) Fail(QStringLiteral("无法启动Flash播放组件。"));
    });
    connect(helper_, &QProcess::finished, this, [this] { Fail(QStringLiteral("Flash播放组件意外退出。")); });
    windowWait_ = new QTimer(helper_);
    windowWait_->setSingleShot(true);
    connect(windowWait_, &QTimer::timeout, this, [this] { Fail(QStringLiteral("Flash播放组件未能及时启动。")); });
    windowWait_->start(windowTimeout_);
    // Its standard input stays open while it is wanted: the helper ends when it closes, also when
    // this program ends without tidying up.
    helper_->start(program, {QString::fromStdString(swfPath)});
    return true;
}

void TFlashPage::ReadHelperOutput() {
    while (helper_ && helper_->canReadLine()) {
        const QString line = QString::fromUtf8(helper_->readLine()).trimmed();
        if (line.startsWith(QLatin1String("window "))) {
            bool ok = false;
            const quintptr id = line.mid(7).toULongLong(&ok);
            if (ok) ShowWindow(id);
        } else if (line == QLatin1String("loaded")) {
            emit MovieLoaded(true, {});
        } else if (line.startsWith(QLatin1String("failed: "))) {
            SetNotice(QStringLiteral("无法播放该Flash文件：") + line.mid(8));
            emit MovieLoaded(false, line.mid(8));
        }
    }
}

void TFlashPage::ShowWindow(quintptr windowId) {
    windowWait_->stop();
    SetNotice({});
    // Only X11 lets one program's window sit inside another's; elsewhere it stays a window of its own.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || container_) return;
    container_ = QWidget::createWindowContainer(QWindow::fromWinId(windowId), wb1_);
    wb1_->layout()->addWidget(container_);
    container_->show();
}

void TFlashPage::Fail(const QString& notice) {
    Close();
    SetNotice(notice);
}

void TFlashPage::Close() {
    delete container_;  // lets go of the helper's window before the helper ends
    container_ = nullptr;
    if (!helper_) return;
    QProcess* helper = helper_;
    helper_ = nullptr;
    delete windowWait_;  // its time-out must not end the next helper
    windowWait_ = nullptr;
    helper->disconnect(this);
    if (helper->state() == QProcess::NotRunning) {
        helper->deleteLater();
        return;
    }
    connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
    helper->closeWriteChannel();
    QTimer::singleShot(kEndGraceMs, helper, &QProcess::kill);
    SetNotice({});
}

QString TFlashPage::Notice() const {
    return notice_ && !notice_->isHidden() ? notice_->text() : QString();
}

void TFlashPage::SetNotice(const QString& text) {
    if (text.isEmpty()) {
        if (notice_) notice_->hide();
        return;
    }
    if (!notice_) {
        notice_ = new QLabel(wb1_);
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setWordWrap(true);
        wb1_->layout()->addWidget(notice_);
    }
    notice_->setText(text);
    notice_->show();
}
