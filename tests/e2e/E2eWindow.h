#pragma once
// The program's main window in the test's own process, made the way the program makes it, and the
// small tools a whole-program test needs around it: answering modal windows as a person would,
// screenshots into the build folder, and finding rows by their text.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/MainParts.h"
#include "app/TFrm_Main.h"
#include "app/Wiring.h"
#include "lists/core/SongListModel.h"
#include "service/ConfigInfo.h"
// ui_TFrm_Main.h: each test program includes it itself, so its form header is generated for it.
#include "widgets/Dialogs.h"

namespace e2e {

// The permanent windows as the program creates them, with the program folder a test folder.
// The network presence check is answered yes: a build machine may have no interface up but
// loopback, and the demo service lives on loopback.
inline std::unique_ptr<TFrm_Main> StartProgram(const std::string& appDir) {
    auto f = std::make_unique<TFrm_Main>();
    WireSubsystems(*f);
    f->locateAppDir = [appDir] { return appDir; };
    f->networkPresent = [] { return true; };
    f->FormCreate();
    CreateDialogs(*f);
    f->Parts()->player->Core.mp1.SetAudioOutput("null");
    return f;
}

// Screenshots go to <build>/e2e-screenshots/<test>/NN-name.png.
class Screens {
public:
    explicit Screens(const QString& test) {
        const QByteArray bin = qgetenv("VORLO_TEST_BIN");
        dir_ = QString::fromLocal8Bit(bin.isEmpty() ? QByteArray(VORLO_BINARY_DIR) : bin) + "/e2e-screenshots/" + test;
        QDir(dir_).removeRecursively();
        QDir().mkpath(dir_);
    }
    void Take(QWidget* w, const QString& name) {
        w->grab().save(QString("%1/%2-%3.png").arg(dir_).arg(++n_, 2, 10, QChar('0')).arg(name));
    }
    const QString& Folder() const { return dir_; }

private:
    QString dir_;
    int n_ = 0;
};

// Runs `act` on the first modal window of type T that becomes active (checked every 50 ms),
// the way a person answers a window that pops up. done() tells whether it ran.
template <class T>
class WhenModal {
public:
    explicit WhenModal(std::function<void(T*)> act) : act_(std::move(act)) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
                timer_.stop();
                act_(w);
                done_ = true;
            }
        });
        timer_.start();
    }
    bool done() const { return done_; }

private:
    std::function<void(T*)> act_;
    QTimer timer_;
    bool done_ = false;
};

inline void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Chinese text comes from an input method: its committed string reaches the focused field.
inline void TypeChinese(QWidget* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

inline void ClickTab(QTabWidget* tabs, int index) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

inline void ClickRadio(QWidget* group, const QString& text) {
    for (auto* b : group->findChildren<QRadioButton*>())
        if (b->text().remove('&') == text) Click(b);
}

inline QPoint RowPoint(QTreeWidget* list, QTreeWidgetItem* item) {
    list->scrollToItem(item);
    return list->visualItemRect(item).center();
}

inline void ClickRow(QTreeWidget* list, QTreeWidgetItem* item, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, RowPoint(list, item));
}

// Row `row` of a view over a model.
inline void ClickRow(QTreeView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

inline void DoubleClickRow(QTreeWidget* list, QTreeWidgetItem* item) {
    const QPoint at = RowPoint(list, item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The first row whose column `column` reads `text`.
inline QTreeWidgetItem* FindRow(QTreeWidget* list, int column, const QString& text) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(column) == text) return list->topLevelItem(i);
    return nullptr;
}

// The same for the lists that are item views over models: rows are model indexes of column 0.
inline QPoint RowPoint(QAbstractItemView* list, const QModelIndex& row) {
    list->scrollTo(row);
    return list->visualRect(row).center();
}

inline void ClickRow(QAbstractItemView* list, const QModelIndex& row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, RowPoint(list, row));
}

inline void DoubleClickRow(QAbstractItemView* list, const QModelIndex& row) {
    const QPoint at = RowPoint(list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The first row whose column `column` reads `text` (invalid when none does).
inline QModelIndex FindRow(QAbstractItemView* list, int column, const QString& text,
                           Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    const QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, column).data().toString().compare(text, cs) == 0) return model->index(r, 0);
    return {};
}

// The song behind a row of lv_top or lv_Search.
inline TSongRow SongOfRow(QAbstractItemView* list, const QModelIndex& row) {
    const auto* model = qobject_cast<const SongListModel*>(list->model());
    return model && row.isValid() ? model->EntryAt(row.row()).song : nullptr;
}

// The lines of a job log (each "yyyy-mm-dd hh:nn:ss text") without their time.
inline QStringList LogTexts(const std::vector<std::string>& log) {
    QStringList out;
    for (const std::string& line : log) out << QString::fromStdString(line).section(' ', 2);
    return out;
}

// Index of the first line starting with `prefix` at or after `from`, -1 when none.
inline int FindLine(const QStringList& lines, const QString& prefix, int from = 0) {
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix)) return i;
    return -1;
}

// Every file of a save folder but the association file: songs, and anything half-written.
inline QStringList SongFiles(const std::string& folder) {
    QStringList files = QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll("LrcAss.ini");
    return files;
}

}  // namespace e2e
