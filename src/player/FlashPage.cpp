#include "player/FlashPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>
#include <QVBoxLayout>

#include "player/FlashView.h"
#include "service/ConfigInfo.h"

namespace {
constexpr const char* kPluginFile = "vorlo_flashview.so";

// The same folder, however it is written (a trailing "/", a link).
bool SameFolder(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}
}  // namespace

QStringList TFlashPage::PluginCandidates() {
    // Code runs from these folders only: where `cmake --install` puts the plug-in (lib/vorlo/ beside
    // the program's bin/), and the build's output folder. Never the folder of the program itself,
    // the working folder or anywhere a download can land.
    QStringList candidates{QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/../lib/vorlo/") + kPluginFile)};
#ifdef VORLO_FLASHVIEW_DIR
    candidates << QDir(QStringLiteral(VORLO_FLASHVIEW_DIR)).filePath(kPluginFile);
#endif
    return candidates;
}

TFlashPage::TFlashPage(QWidget* wb1, QObject* parent) : QObject(parent), wb1_(wb1) {
    auto* layout = new QVBoxLayout(wb1_);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool TFlashPage::EnsureView() {
    if (view_) return true;
    loadError_ = QStringLiteral("找不到Flash播放组件");
    // WebEngine loaded late crashes unless the application shares OpenGL contexts from its start.
    const bool canHostWebEngine = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
    for (const QString& path : PluginCandidates()) {
        if (!QFileInfo::exists(path)) continue;
        // Whatever is downloaded there could take the plug-in's name and run as code.
        if (SameFolder(QFileInfo(path).absolutePath(), QString::fromStdString(ConfigInfo.SaveDir))) {
            loadError_ = QStringLiteral("Flash播放组件所在的文件夹也是下载文件夹，为安全起见不加载该组件。"
                                        "请在设置中换一个下载文件夹。");
            continue;
        }
        if (!canHostWebEngine) continue;
        QPluginLoader loader(path);
        auto* factory = qobject_cast<TFlashViewFactory*>(loader.instance());
        if (!factory) {
            loadError_ = loader.errorString();
            continue;
        }
        view_ = factory->CreateView(wb1_);
        if (notice_) notice_->hide();
        wb1_->layout()->addWidget(view_->Widget());
        loadError_.clear();
        return true;
    }
    if (!notice_) {
        notice_ = new QLabel(wb1_);
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setWordWrap(true);
        wb1_->layout()->addWidget(notice_);
    }
    notice_->setText(loadError_);
    return false;
}

bool TFlashPage::Navigate(const std::string& swfPath) {
    if (!EnsureView()) return false;
    view_->Navigate(QString::fromStdString(swfPath));
    return true;
}
