#include "app/HelpPages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace HelpPages {

QString HelpFile() {
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/vorlo/help/index.html";
    for (const QString& candidate : {installed, QStringLiteral(VORLO_HELP_SOURCE_FILE)})
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
    return {};
}

QUrl HelpUrl(const QString& file, const QString& section) {
    QUrl url = QUrl::fromLocalFile(file);
    if (!section.isEmpty()) url.setFragment(section);
    return url;
}

}  // namespace HelpPages
