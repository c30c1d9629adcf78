/*
 * Backs the lyrics popup menu. Each time the menu opens, its three actions follow whether lyrics
 * are loaded; the delay and advance items ask for milliseconds (300 offered) and move every line
 * by that amount.
 */
#include "player/LyricsViewMenu.h"

#include <QAction>

#include "player/core/Lrc.h"
#include "player/core/LrcReader.h"
#include "widgets/Dialogs.h"

TLyricsMenu::TLyricsMenu(TLrc& lrc, QWidget* dialogParent, QObject* parent)
    : QObject(parent), lrc_(lrc), dialogParent_(dialogParent) {}

// Null actions are skipped.
void TLyricsMenu::pm2Popup(QAction* S3, QAction* D2, QAction* A3) {
    const bool loaded = lrc_.IsLoaded();
    for (QAction* item : {S3, D2, A3})
        if (item) item->setEnabled(loaded);
}

void TLyricsMenu::D2Click() {
    AskAndShift(Shift::Delay);
}

void TLyricsMenu::A3Click() {
    AskAndShift(Shift::Advance);
}

// Cancelling does nothing, and unreadable input shows a message. Lyrics that are not loaded once
// the amount is given are left as they are.
void TLyricsMenu::AskAndShift(Shift shift) {
    QString text = QStringLiteral("300");
    if (!Dialogs::InputQuery(dialogParent_, QStringLiteral("整体调整"), QStringLiteral("请输入延迟（毫秒）:"), text))
        return;
    const std::optional<int32_t> amount = LrcReader::ParseInt32(text.toStdString());
    if (!amount) {
        Dialogs::ShowMessage(dialogParent_, QStringLiteral("输入有误！"));
        return;
    }
    if (!lrc_.IsLoaded()) return;
    // A negative amount becomes a very large one, which moves no line.
    const auto unsignedAmount = static_cast<uint32_t>(*amount);
    if (shift == Shift::Delay)
        lrc_.Delay(unsignedAmount);
    else
        lrc_.Advance(unsignedAmount);
}
