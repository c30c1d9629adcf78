#pragma once
// Qt's own texts (the Yes/No/OK/Cancel buttons, the font, colour and folder dialogs) in Chinese,
// whatever the user's locale: the program's own texts are Chinese throughout.
class QCoreApplication;

// Loads qtbase_zh_CN.qm from Qt's translations folder and installs it on `app` (the translator is
// a child of `app`). False when the file is missing (qt6-translations-l10n not installed): Qt's
// texts then stay English.
bool InstallChineseQtTranslations(QCoreApplication& app);
