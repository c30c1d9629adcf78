#pragma once
// Every modal dialog the program shows goes through here, so tests can answer them the way a person
// would click. Without a responder Qt's own dialogs are shown.
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace Dialogs {

enum class Kind { Message, Confirm, Input, Font, Colour, Folder };

struct Request {
    Kind kind;
    QString caption;  // window title (input box caption, folder picker title)
    QString text;     // message, question or prompt
    QString value;    // input default, or the folder to start from
    QFont font;       // font dialog's starting font
    QColor colour;    // colour dialog's starting colour
};

struct Answer {
    bool accepted = false;  // OK / Yes / a folder or font chosen
    QString value;          // typed text or chosen folder
    QFont font;             // chosen font
    QColor colour;          // chosen colour
};

using Responder = std::function<Answer(const Request&)>;
// Tests install one; an empty function restores the real dialogs. Returns the previous one.
Responder SetResponder(Responder responder);

void ShowMessage(QWidget* parent, const QString& text);
bool Confirm(QWidget* parent, const QString& question);  // Yes/No box; true for Yes
bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value);
bool ChooseFont(QWidget* parent, QFont& font);
bool ChooseColour(QWidget* parent, const QString& title, QColor& colour);
bool ChooseFolder(QWidget* parent, const QString& title, const QString& root, QString& path);

}  // namespace Dialogs
