/*
 * Makes the plug-in's Flash views, each given the Ruffle folder that FindRuffleFolder finds from
 * the folder of the library holding this code.
 */
#include "flashview/FlashViewPlugin.h"

#include <dlfcn.h>

#include <QFileInfo>

#include "flashview/FlashScheme.h"
#include "flashview/FlashWebView.h"

namespace {
// The folder this library was loaded from.
QString PluginFolder() {
    Dl_info info{};
    // dladdr on one of this library's own functions names the file that holds it; when it cannot,
    // an empty folder is passed on.
    if (dladdr(reinterpret_cast<void*>(&PluginFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
}  // namespace

TFlashView* TFlashViewPlugin::CreateView(QWidget* parent) {
    return new TFlashWebView(FindRuffleFolder(PluginFolder()), parent);
}
