#pragma once
// A player under test: the playback core and its view with real widgets, the real media player with a
// null audio output, song files made with ffmpeg, and the modal dialogs answered.
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QSignalSpy>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "player/core/PlayListModel.h"
#include "player/PlayerPart.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/FixtureHttpServer.h"
#include "support/SongFiles.h"
#include "support/TempFolder.h"
#include "widgets/Dialogs.h"

struct PlayerRig {
    TempFolder folder;
    QWidget window;
    QTreeView* lv_list = new QTreeView(&window);
    QProgressBar* pb1 = new QProgressBar(&window);
    QWidget* pb2 = new QWidget(&window);
    QToolButton* btn_loop = new QToolButton(&window);
    QToolButton* btn_ran = new QToolButton(&window);
    QTabWidget* pgc1 = new QTabWidget(&window);
    QWidget* flashPage = new QWidget;
    QWidget* wb1 = new QWidget(flashPage);
    std::unique_ptr<TPlayerPart> part;

    QStringList status, messages;
    TDeleteChoice deleteAnswer{true, false};
    int deleteAsked = 0;
    FixtureHttpServer service;  // the lyrics search goes here

    PlayerRig() {
        lv_list->setSelectionMode(QAbstractItemView::SingleSelection);
        pgc1->addTab(new QWidget, "down");
        pgc1->addTab(new QWidget, "play");
        pgc1->addTab(flashPage, "Flash播放");
        pb2->resize(300, 200);
        btn_loop->setCheckable(true);
        btn_ran->setCheckable(true);
        ConfigInfo.SaveDir = folder.Path();
        ConfigInfo.LoopPlay = ConfigInfo.RandomPlay = false;
        DefaultHosts().search = service.Host();
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            messages << r.text;
            return Dialogs::Answer{true, {}, {}, {}};
        });
        TPlayerWidgets w{lv_list, pb1, pb2, btn_loop, btn_ran, pgc1, flashPage, wb1, &window};
        part = std::make_unique<TPlayerPart>(w, ConfigInfo, [this] {
            ++deleteAsked;
            return deleteAnswer;
        });
        QObject::connect(&part->Core, &PlaybackController::statusChanged, [this](const QString& s) { status << s; });
        part->Core.mp1.SetAudioOutput("null");
    }
    ~PlayerRig() {
        part.reset();
        Dialogs::SetResponder({});
    }

    using SongId = PlayListModel::SongId;
    // A row as a finished download adds it (caption and folder), with an optional lyrics file.
    SongId AddRow(const std::string& name, const std::string& lyrics = {}) {
        PlayListRow row;
        row.name = QString::fromStdString(name);
        row.lyrics = QString::fromStdString(lyrics);
        row.folder = QString::fromStdString(folder.Path());
        return part->Core.PlayList.Append(std::move(row));
    }
    SongId Row(int i) const { return part->Core.PlayList.IdAt(i); }
    // What the view shows in a row's column, read through the view's model.
    QString Text(SongId row, int column) const {
        return lv_list->model()->index(part->Core.PlayList.RowOf(row), column).data().toString();
    }
    int StateImage(SongId row) const {
        return lv_list->model()->index(part->Core.PlayList.RowOf(row), 0).data(PlayListModel::StateImageRole).toInt();
    }
    void Select(SongId row) {
        lv_list->selectionModel()->setCurrentIndex(lv_list->model()->index(part->Core.PlayList.RowOf(row), 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The play command on a row; a song without lyrics starts once the web lookup has ended.
    void Play(SongId row) {
        Select(row);
        part->Act_playExecute();
        WaitForLyrics();
    }
    // A song opened but not started waits for its lyrics lookup.
    bool Waiting() { return part->Core.Busy() && Mode() == TPlayerMode::Stopped; }
    void WaitForLyrics() { QTRY_VERIFY_WITH_TIMEOUT(!Waiting(), 20000); }
    TPlayerMode Mode() { return part->Core.mp1.Mode(); }
};
