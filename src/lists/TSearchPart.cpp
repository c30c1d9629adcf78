#include "lists/TSearchPart.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <exception>

#include "lists/ListItemRow.h"
#include "lists/SearchParse.h"
#include "lists/TSerSpThread.h"
#include "platform/WindowMessage.h"
#include "lists/TextTrim.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"
#include "widgets/Dialogs.h"

TSearchPart::TSearchPart(const TSearchWidgets& widgets, TSearchHooks hooks, QObject* parent)
    : QObject(parent), w_(widgets), hooks_(std::move(hooks)) {
    if (w_.edt_search) w_.edt_search->installEventFilter(this);
}

void TSearchPart::SetStatus(const QString& text) const {
    if (hooks_.setStatus) hooks_.setStatus(text);
}

void TSearchPart::EndSearch() {
    searching_ = false;
    w_.btn_search->setEnabled(true);
}

std::string TSearchPart::ReadSearchPattern() const {
    // A rules file of the user's never serves the search: the built-in rules replace it.
    const std::string rules = AppDir() + "SysCon.ini";
    WriteBuiltInRules(rules, DefaultHosts());
    const std::string pattern = IniFile(rules).ReadString("SearchEx", "Ex", "");
    DeletePath(rules, false);
    return pattern;
}

void TSearchPart::btn_searchClick() {
    if (searching_) return;
    searching_ = true;
    w_.btn_search->setEnabled(false);

    const std::string keyword = TrimBlanks(w_.edt_search->text().toStdString());
    if (keyword.empty()) {
        Dialogs::ShowMessage(w_.edt_search->window(), QStringLiteral("关键字不能为空。"));
        EndSearch();
        return;
    }
    SetStatus(QStringLiteral("正在搜索，请稍候..."));

    std::string pattern;
    try {
        pattern = ReadSearchPattern();
    } catch (const std::exception& e) {
        Dialogs::ShowMessage(w_.edt_search->window(), QString::fromStdString(e.what()));
        EndSearch();
        return;
    }
    if (pattern.empty()) {
        SetStatus(QStringLiteral("搜索失败，原因未知。"));
        EndSearch();
        return;
    }
    const int item = hooks_.typeItem ? hooks_.typeItem() : 0;

    // The list shows no rows that SearchResults no longer holds.
    SearchResults.Clear();
    w_.lv_Search->clear();

    auto* worker = new TSerSpThread;
    worker->FreeOnTerminate = true;
    worker->NotifyWindow = NotifyWindow;
    worker->Parser = this;
    worker->Pattern = pattern;
    worker->Filter = FormatFilterOfItem(item);
    worker->Hosts = DefaultHosts();
    worker->Keyword = keyword;
    worker->Start();
}

void TSearchPart::edt_searchKeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btn_searchClick();
}

void TSearchPart::SearchParse(const std::string& page, const std::string& pattern) {
    try {
        // The window keeps painting; commands that arrive meanwhile find the search running.
        ParseSearchPage(pattern, page, SearchResults, [] { QCoreApplication::processEvents(); });
    } catch (const std::exception&) {
        // a pattern the engine refuses gives the rows found so far
    }
}

void TSearchPart::WmSearchDone(bool pageArrived) {
    if (SearchResults.Count() == 0) {
        SetStatus(pageArrived ? QStringLiteral("没有找到相关歌曲。") : QStringLiteral("搜索失败。"));
        EndSearch();
        return;
    }
    w_.lv_Search->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(SearchResults.Count());
    for (int i = 0; i < SearchResults.Count(); ++i) {
        const TSongSearchInfo& row = *SearchResults[i];
        QStringList columns{QString::fromStdString(row.Title),    QString::fromStdString(row.Singer),
                            QString::fromStdString(row.Album),    QString::fromStdString(row.TypeText),
                            QString::fromStdString(row.SizeText), QString::fromStdString(row.SpeedText)};
        if (!row.Addresses.empty()) columns << QString::fromStdString(row.Addresses.front());
        auto* item = new QTreeWidgetItem(columns);
        SetItemRow(item, i);
        items << item;
    }
    w_.lv_Search->addTopLevelItems(items);
    w_.nb1->setCurrentIndex(1);
    SetStatus(QStringLiteral("找到 %1 首歌曲。").arg(SearchResults.Count()));
    EndSearch();
}

void TSearchPart::A6Click() { w_.lv_top->selectAll(); }

void TSearchPart::U1Click() {
    const QList<QTreeWidgetItem*> selected = w_.lv_top->selectedItems();
    if (selected.size() != 1) return;
    const QUrl url(selected.front()->text(3));
    // Only web pages: an address from a page must not start a local program or open a file.
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https")) QDesktopServices::openUrl(url);
}

void TSearchPart::pm_downPopup(QTreeWidget* openedOn, QAction* openPage, QAction* separatorBefore) {
    const bool enabled = openedOn == w_.lv_top && w_.lv_top->selectedItems().size() == 1;
    if (openPage) openPage->setEnabled(enabled);
    if (separatorBefore) separatorBefore->setEnabled(enabled);
}

TSongRow TSearchPart::RowOfItem(QTreeWidgetItem* item) const {
    if (!item || item->treeWidget() != w_.lv_Search) return nullptr;
    return RowOfListItem(item, SearchResults);
}

bool TSearchPart::event(QEvent* e) {
    if (static_cast<int>(e->type()) == WM_SEARCH_DONE) {
        WmSearchDone(static_cast<WindowMessage*>(e)->WParam != 0);
        return true;
    }
    return QObject::event(e);
}

bool TSearchPart::eventFilter(QObject* watched, QEvent* e) {
    if (watched == w_.edt_search && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (e->type() == QEvent::KeyPress) {
            if (enter && !key->isAutoRepeat()) enterPressed_ = true;
        } else if (!key->isAutoRepeat() && (!enter || enterPressed_)) {
            // The release of an Enter that closed a message box must not start the search again.
            if (enter) enterPressed_ = false;
            edt_searchKeyUp(key->key());
        }
    }
    return QObject::eventFilter(watched, e);
}
