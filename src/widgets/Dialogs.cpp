/*
 * Sends every modal dialog through Ask, which passes the request to the installed responder if
 * there is one and otherwise to ShowReal, which shows the matching Qt dialog. The public wrappers
 * build a Request and copy the Answer into their out-parameters only when it was accepted. A
 * cancel therefore leaves the caller's value unchanged, except in ChooseFolder.
 */
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace Dialogs {
namespace {

// Built on first use and shared by every call, so one SetResponder call governs all later dialogs
// until the next call.
Responder& CurrentResponder() {
    static Responder responder;
    return responder;
}

// The program's name as the message boxes' title. Not the application display name: the X11
// integration would append that to every window title.
QString ApplicationTitle() {
    return QStringLiteral("Vorlo音乐批量下载");
}

Answer ShowReal(QWidget* parent, const Request& r) {
    Answer a;
    switch (r.kind) {
        case Kind::Message: {
            // A plain box: the text and one OK button, no icon.
            QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), r.text, QMessageBox::Ok, parent);
            box.exec();
            // A message box has only an OK button, so it always counts as accepted.
            a.accepted = true;
        } break;
        case Kind::Confirm:
            a.accepted = QMessageBox::question(parent, ApplicationTitle(), r.text,
                                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
            break;
        case Kind::Input:
            a.value = QInputDialog::getText(parent, r.caption, r.text, QLineEdit::Normal, r.value, &a.accepted);
            break;
        case Kind::Font:
            a.font = QFontDialog::getFont(&a.accepted, r.font, parent);
            break;
        case Kind::Colour:
            a.colour = QColorDialog::getColor(r.colour, parent, r.caption);
            // getColor returns an invalid colour when cancelled, and that is how a cancel is told
            // apart from a choice.
            a.accepted = a.colour.isValid();
            break;
        case Kind::Folder:
            a.value = QFileDialog::getExistingDirectory(parent, r.caption, r.value);
            a.accepted = !a.value.isEmpty();
            break;
    }
    return a;
}

Answer Ask(QWidget* parent, const Request& r) {
    const Responder& responder = CurrentResponder();
    return responder ? responder(r) : ShowReal(parent, r);
}

}  // namespace

Responder SetResponder(Responder responder) {
    Responder previous = std::move(CurrentResponder());
    CurrentResponder() = std::move(responder);
    return previous;
}

void ShowMessage(QWidget* parent, const QString& text) {
    Ask(parent, {Kind::Message, {}, text, {}, {}, {}});
}

bool Confirm(QWidget* parent, const QString& question) {
    return Ask(parent, {Kind::Confirm, {}, question, {}, {}, {}}).accepted;
}

bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
    Answer a = Ask(parent, {Kind::Input, caption, prompt, value, {}, {}});
    if (a.accepted) value = a.value;
    return a.accepted;
}

bool ChooseFont(QWidget* parent, QFont& font) {
    Answer a = Ask(parent, {Kind::Font, {}, {}, {}, font, {}});
    if (a.accepted) font = a.font;
    return a.accepted;
}

bool ChooseColour(QWidget* parent, const QString& title, QColor& colour) {
    Answer a = Ask(parent, {Kind::Colour, title, {}, {}, {}, colour});
    // A responder may report acceptance with an invalid colour; checking both keeps such a colour
    // out of `colour` and out of the result.
    if (a.accepted && a.colour.isValid()) colour = a.colour;
    return a.accepted && a.colour.isValid();
}

bool ChooseFolder(QWidget* parent, const QString& title, const QString& root, QString& path) {
    // Cleared first, so a cancelled pick leaves an empty path rather than the caller's old one.
    path.clear();
    Answer a = Ask(parent, {Kind::Folder, title, {}, root, {}, {}});
    if (a.accepted) path = a.value;
    return a.accepted;
}

}  // namespace Dialogs
