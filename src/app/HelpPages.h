#pragma once
// The help page shipped with the program: docs/help/index.html in the source tree, installed as
// share/vorlo/help/index.html under the prefix (cmake/Install.cmake). The help menu opens it whole
// or at one of its sections.
#include <QString>
#include <QUrl>

namespace HelpPages {

// Sections of the page (its #anchors) that menu items open.
inline constexpr const char* Updates = "updates";
inline constexpr const char* Feedback = "feedback";

// The installed page (beside the program's bin/ folder) when there is one, else the source tree's;
// empty when neither exists.
QString HelpFile();
// file:// address of `file`, at `section` when it is not empty.
QUrl HelpUrl(const QString& file, const QString& section = {});

}  // namespace HelpPages
