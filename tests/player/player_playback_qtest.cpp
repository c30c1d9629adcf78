// Playback with the real player (null audio output) on song files made by ffmpeg: the formats, a
// file that is not audio, pause and resume, previous and next at the ends, the status timer with
// its display and the end-of-song advance, deleting rows, and a downloaded song's arrival.
#include <QFile>
#include <QtTest>

#include "player/PositionBarSeek.h"
#include "player_fixture.h"

// Each slot builds its own PlayerRig, so folder, playlist and dialog answers start fresh; the
// songs in songs_ are made once and copied in with Put.
class PlayerPlaybackTest : public QObject {
    Q_OBJECT
    TempFolder songs_;
    // Paths of the songs made in initTestCase: two-second tones in three formats and a 65-minute
    // MP3.
    std::string mp3_, wma_, rm_, long_;

    // Copies a made song into the rig's save folder under `name`.
    static void Put(PlayerRig& rig, const std::string& from, const std::string& name) {
        // QFile::copy does not overwrite an existing file, so each name can be put only once per
        // rig.
        QFile::copy(QString::fromStdString(from), QString::fromStdString(rig.folder.File(name)));
    }
    // Three two-second MP3 rows.
    static void ThreeRows(PlayerRig& rig, const std::string& mp3) {
        for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
            Put(rig, mp3, name);
            rig.AddRow(name);
        }
    }
    // Pauses the current song `msBeforeEnd` before its end and lets the timer show that place.
    static void PauseNearEnd(PlayerRig& rig, int64_t msBeforeEnd) {
        // Pausing before the seek keeps the song where the seek puts it, so the timer call shows
        // Length() - msBeforeEnd.
        rig.part->Act_PsExecute();
        rig.part->Core.mp1.Seek(rig.part->Core.mp1.Length() - msBeforeEnd);
        rig.part->Core.tmr_StatTimer();
    }

private slots:
    void initTestCase() {
        mp3_ = songs_.File("tone.mp3");
        wma_ = songs_.File("tone.wma");
        rm_ = songs_.File("tone.rm");
        long_ = songs_.File("long.mp3");
        QVERIFY(MakeSong(mp3_, 2, Mp3Codec()));
        QVERIFY(MakeSong(wma_, 2, {"-c:a", "wmav2"}));
        QVERIFY(MakeSong(rm_, 2, {"-ar", "44100"}));
        // Silence from anullsrc at 8 kHz mono and 8 kbit/s keeps the 65-minute file small.
        QVERIFY(MakeSong(long_, 65 * 60, {"-c:a", "libmp3lame", "-b:a", "8k"}, "anullsrc=r=8000:cl=mono"));
    }

    void playsEachFormatAndShowsTheTime_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("MP3") << "tone.mp3";
        QTest::newRow("WMA") << "tone.wma";
        QTest::newRow("RM") << "tone.rm";
    }
    // The length is within 200 ms of two seconds and sets the bar's maximum, the row image becomes
    // 2 while playing, and the time column may end in 00:01 when the length comes out a little
    // under two seconds.
    void playsEachFormatAndShowsTheTime() {
        QFETCH(QString, name);
        PlayerRig rig;
        Put(rig, songs_.File(name.toStdString()), name.toStdString());
        const auto row = rig.AddRow(name.toStdString());
        rig.Play(row);
        QCOMPARE(rig.part->Core.CurrentSong, row);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        QVERIFY(std::abs(rig.part->Core.mp1.Length() - 2000) < 200);
        QCOMPARE(rig.pb1->maximum(), int(rig.part->Core.mp1.Length()));
        QVERIFY(rig.part->Core.tmr_Stat.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(rig.StateImage(row), 2, 5000);
        QVERIFY(rig.Text(row, PlayColumn::Time).endsWith(" / 00:02") ||
                rig.Text(row, PlayColumn::Time).endsWith(" / 00:01"));
        QVERIFY(rig.messages.isEmpty());
    }

    // A file that is not audio shows a message and still becomes the current song with the timer
    // off; pause, stop and a timer tick then change nothing.
    void refusesAFileThatIsNotAudio() {
        PlayerRig rig;
        rig.folder.Write("text.mp3", std::string(4000, 'x'));
        const auto row = rig.AddRow("text.mp3");
        rig.Play(row);
        QCOMPARE(rig.messages, QStringList{"未知音频格式，或文件已损坏！"});
        QCOMPARE(rig.part->Core.CurrentSong, row);  // already the failed row
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
        QVERIFY(!rig.part->Core.tmr_Stat.isActive());
        // Commands on a player with no file do nothing.
        rig.part->Act_PsExecute();
        rig.part->Act_PstopExecute();
        rig.part->Core.tmr_StatTimer();
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
    }

    // A missing file stops the song that was playing, shows no message and leaves the current song
    // on row 0.
    void missingFileStopsSilently() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.Play(rig.Row(0));
        const auto gone = rig.AddRow("gone.mp3");
        rig.Play(gone);
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);  // the playing song was stopped first
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(0));
        QVERIFY(rig.messages.isEmpty());
    }

    // While paused, play resumes the paused song rather than the selected row: CurrentSong and the
    // file name stay on row 0.
    void pausedSongResumesWhateverRowIsSelected() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.Play(rig.Row(0));
        rig.part->Act_PsExecute();
        rig.part->Core.tmr_StatTimer();
        QCOMPARE(rig.Mode(), TPlayerMode::Paused);
        QCOMPARE(rig.StateImage(rig.Row(0)), 1);
        rig.Play(rig.Row(2));
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(0));
        QCOMPARE(rig.part->Core.mp1.FileName, rig.folder.File("one.mp3"));
    }

    // Columns: next or previous, loop, start row, expected row, paused first. Without loop, next
    // stays on the last row and previous on the first; with loop they wrap to the other end.
    void previousAndNextAtTheEnds_data() {
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("paused");
        QTest::newRow("next in the middle") << true << false << 1 << 2 << false;
        QTest::newRow("next on the last, no loop") << true << false << 2 << 2 << false;
        QTest::newRow("next on the last, loop") << true << true << 2 << 0 << false;
        QTest::newRow("previous in the middle") << false << false << 1 << 0 << false;
        QTest::newRow("previous on the first, no loop") << false << false << 0 << 0 << false;
        QTest::newRow("previous on the first, loop") << false << true << 0 << 2 << false;
        QTest::newRow("next while paused") << true << false << 1 << 2 << true;
        QTest::newRow("previous while paused") << false << false << 1 << 0 << true;
    }
    void previousAndNextAtTheEnds() {
        QFETCH(bool, next);
        QFETCH(bool, loop);
        QFETCH(int, from);
        QFETCH(int, expected);
        QFETCH(bool, paused);
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.btn_loop->setChecked(loop);
        // btn_loopClick reads both checked states into the settings, so setting the check alone
        // does not turn loop on.
        rig.part->btn_loopClick();
        rig.Play(rig.Row(from));
        if (paused) rig.part->Act_PsExecute();
        rig.part->Core.tmr_StatTimer();
        next ? rig.part->Act_NextExecute() : rig.part->Act_prvExecute();
        // Next and previous start the new song through the same lyrics wait as Play, so the check
        // waits first.
        rig.WaitForLyrics();
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(expected));
        QCOMPARE(rig.part->Core.mp1.FileName,
                 rig.folder.File(rig.Text(rig.Row(expected), PlayColumn::Name).toStdString()));
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        // Checked only when the command moved to another row: the row left behind loses its state
        // image (-1).
        if (expected != from) QCOMPARE(rig.StateImage(rig.Row(from)), -1);
    }

    // With no song played yet CurrentSong is 0, so next and previous do nothing even with a row
    // selected.
    void previousAndNextWithoutACurrentSongDoNothing() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.Select(rig.Row(1));
        rig.part->Act_NextExecute();
        rig.part->Act_prvExecute();
        QVERIFY(rig.part->Core.CurrentSong == 0);
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
    }

    // A click on the position bar puts the song there; a drag seeks once, where it is let go.
    void clickAndDragOnThePositionBarSeek() {
        PlayerRig rig;
        Put(rig, long_, "long.mp3");
        rig.Play(rig.AddRow("long.mp3"));
        rig.pb1->resize(400, 20);
        const int64_t length = rig.part->Core.mp1.Length();
        QTest::mouseClick(rig.pb1, Qt::LeftButton, {}, QPoint(200, 10));
        // A click at x = 200 on a 400-pixel bar seeks to about half the length, within 3 s.
        QVERIFY(std::abs(rig.part->Core.mp1.Position() - length / 2) < 3000);

        QTest::mousePress(rig.pb1, Qt::LeftButton, {}, QPoint(20, 10));
        // A move with the left button held, sent straight to the bar; the timer tick after it must
        // leave the bar at the mouse's value.
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 10), rig.pb1->mapToGlobal(QPointF(300, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.pb1, &move);
        rig.part->Core.tmr_StatTimer();  // the bar follows the mouse, not the song, while dragging
        QCOMPARE(rig.pb1->value(), PositionBarSeek::ValueAt(rig.pb1, 300));
        QTest::mouseRelease(rig.pb1, Qt::LeftButton, {}, QPoint(300, 10));
        // Letting go at 300 of 400 pixels seeks to three quarters of the length, once.
        QVERIFY(std::abs(rig.part->Core.mp1.Position() - length * 3 / 4) < 3000);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
    }

    // btn_loopClick copies both checked states into ConfigInfo and sets each button's tool tip by
    // its state.
    void loopAndShuffleButtonsSetTheFlagsAndHints() {
        PlayerRig rig;
        rig.btn_loop->setChecked(true);
        rig.part->btn_loopClick();
        QVERIFY(ConfigInfo.LoopPlay && !ConfigInfo.RandomPlay);
        QCOMPARE(rig.btn_loop->toolTip(), "取消循环播放");
        QCOMPARE(rig.btn_ran->toolTip(), "启用无序播放");
        rig.btn_loop->setChecked(false);
        rig.btn_ran->setChecked(true);
        rig.part->btn_loopClick();
        QVERIFY(!ConfigInfo.LoopPlay && ConfigInfo.RandomPlay);
        QCOMPARE(rig.btn_loop->toolTip(), "启用循环播放");
        QCOMPARE(rig.btn_ran->toolTip(), "取消无序播放");
    }

    // Stopped more than 100 ms from the end, the song stops for good: timer off, bar at 0, row
    // image cleared. With the bar showing 50 ms before the end, stop moves to the next row and
    // plays it.
    void stopInTheLast100msAdvancesStopEarlierDoesNot() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.Play(rig.Row(0));
        PauseNearEnd(rig, 1000);
        rig.part->Act_PstopExecute();
        rig.part->Core.tmr_StatTimer();
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(0));
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
        QVERIFY(!rig.part->Core.tmr_Stat.isActive());
        QCOMPARE(rig.pb1->value(), 0);
        QCOMPARE(rig.StateImage(rig.Row(0)), -1);

        // Stopped when the last position shown was 50 ms before the end. (A seek that close would
        // let the player run into the end by itself.)
        rig.Play(rig.Row(0));
        PauseNearEnd(rig, 1000);
        // The bar's value stands for the last position shown; the song itself stays paused 1000 ms
        // before its end.
        rig.pb1->setValue(rig.pb1->maximum() - 50);
        rig.part->Act_PstopExecute();
        rig.part->Core.tmr_StatTimer();
        rig.WaitForLyrics();
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(1));
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
    }

    // From 300 ms before the end the song runs out and row 2 starts within 15 s; on the last row
    // without loop the timer stops and the mode is Stopped, still on row 2.
    void aSongThatRunsOutIsFollowedByTheNext() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.Play(rig.Row(1));
        rig.part->Core.mp1.Seek(rig.part->Core.mp1.Length() - 300);
        QTRY_COMPARE_WITH_TIMEOUT(rig.part->Core.CurrentSong, rig.Row(2), 15000);
        rig.WaitForLyrics();
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);
        // The last row without loop: playback ends there.
        rig.part->Core.mp1.Seek(rig.part->Core.mp1.Length() - 300);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.part->Core.tmr_Stat.isActive(), 15000);
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(2));
        QCOMPARE(rig.Mode(), TPlayerMode::Stopped);
    }

    // With shuffle and a single row, the end of the song starts that row again, seen as a position
    // under one second while playing.
    void shuffleWithOneRowReplaysIt() {
        PlayerRig rig;
        Put(rig, mp3_, "only.mp3");
        const auto row = rig.AddRow("only.mp3");
        rig.btn_ran->setChecked(true);
        rig.part->btn_loopClick();
        rig.Play(row);
        rig.part->Core.mp1.Seek(rig.part->Core.mp1.Length() - 300);
        // Ran out and started again: the position is back near the start.
        QTRY_VERIFY_WITH_TIMEOUT(rig.part->Core.mp1.Position() < 1000 && rig.Mode() == TPlayerMode::Playing &&
                                     rig.part->Core.tmr_Stat.isActive(),
                                 15000);
        QCOMPARE(rig.part->Core.CurrentSong, row);
    }

    // The time column shows minutes modulo 60 with no hour field, so a 65-minute length ends in
    // 05:00; FormatPlayTime drops milliseconds, 272999 ms giving 04:32.
    void longSongShowsMinutesWithoutHours() {
        PlayerRig rig;
        Put(rig, long_, "long.mp3");
        const auto row = rig.AddRow("long.mp3");
        rig.Play(row);
        rig.part->Core.tmr_StatTimer();
        QVERIFY(std::abs(rig.part->Core.mp1.Length() - 65 * 60 * 1000) < 2000);
        QVERIFY2(rig.Text(row, PlayColumn::Time).endsWith(" / 05:00"), qPrintable(rig.Text(row, PlayColumn::Time)));
        QCOMPARE(FormatPlayTime(65 * 1000), "01:05");
        QCOMPARE(FormatPlayTime(4 * 60 * 1000 + 32 * 1000 + 999), "04:32");
    }

    // A paused song still counts as playing: its delete is refused with a message, and neither the
    // row nor the file goes.
    void deletingThePausedSongIsRefused() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.deleteAnswer = {true, true};
        rig.Play(rig.Row(0));
        rig.part->Act_PsExecute();
        rig.Select(rig.Row(0));
        rig.part->D3Click();
        QCOMPARE(rig.messages, QStringList{"不能删除正在播放的歌曲"});
        QCOMPARE(rig.lv_list->model()->rowCount(), 3);
        QVERIFY(QFile::exists(QString::fromStdString(rig.folder.File("one.mp3"))));
    }

    // deleteAnswer holds the two answers, confirm and with files, as the comments below use them.
    void deletingRowsWithAndWithoutTheirFiles() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.Play(rig.Row(0));
        rig.part->Act_PstopExecute();
        // The stopped current song may go, and CurrentSong with it.
        rig.deleteAnswer = {true, true};
        rig.Select(rig.Row(0));
        rig.part->D3Click();
        QVERIFY(rig.part->Core.CurrentSong == 0);
        QCOMPARE(rig.lv_list->model()->rowCount(), 2);
        QVERIFY(!QFile::exists(QString::fromStdString(rig.folder.File("one.mp3"))));
        // Not confirmed: nothing happens.
        rig.deleteAnswer = {false, true};
        rig.Select(rig.Row(0));
        rig.part->D3Click();
        QCOMPARE(rig.lv_list->model()->rowCount(), 2);
        // The row only.
        rig.deleteAnswer = {true, false};
        // Row 0 is still selected from the declined attempt.
        rig.part->D3Click();
        QCOMPARE(rig.lv_list->model()->rowCount(), 1);
        QVERIFY(QFile::exists(QString::fromStdString(rig.folder.File("two.mp3"))));
        // A folder where the row's file was is no song file: "with files" leaves its tree alone.
        rig.folder.Write("album.mp3/keep.txt", "x");
        rig.Select(rig.AddRow("album.mp3"));
        rig.deleteAnswer = {true, true};
        rig.part->D3Click();
        QCOMPARE(rig.lv_list->model()->rowCount(), 1);
        QVERIFY(QFile::exists(QString::fromStdString(rig.folder.File("album.mp3/keep.txt"))));
    }

    // Delete all removes every row and file but the playing song's, which becomes row 0; once
    // stopped it goes too and CurrentSong is 0. Next and S3Click then run on an empty list.
    void deleteAllKeepsThePlayingRow() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        rig.deleteAnswer = {true, true};
        rig.Play(rig.Row(1));
        rig.part->D4Click();
        QCOMPARE(rig.lv_list->model()->rowCount(), 1);
        QCOMPARE(rig.part->Core.CurrentSong, rig.Row(0));
        QCOMPARE(rig.Text(rig.Row(0), PlayColumn::Name), "two.mp3");
        QVERIFY(QFile::exists(QString::fromStdString(rig.folder.File("two.mp3"))));
        QVERIFY(!QFile::exists(QString::fromStdString(rig.folder.File("one.mp3"))));
        // Once stopped, delete-all removes it too and no reference remains.
        rig.part->Act_PstopExecute();
        rig.part->D4Click();
        QCOMPARE(rig.lv_list->model()->rowCount(), 0);
        QVERIFY(rig.part->Core.CurrentSong == 0);
        rig.part->Act_NextExecute();
        rig.part->S3Click();
    }

    // A finished download hands over its path; auto-play then plays that song, whatever row is
    // selected, unless something plays already.
    void arrivedSongGetsItsRowAndAutoPlayPlaysIt() {
        PlayerRig rig;
        ThreeRows(rig, mp3_);
        Put(rig, mp3_, "new.mp3");
        const QString path = QString::fromStdString(rig.folder.File("new.mp3"));
        // AddArrivedSong appends a row named by the file, in its folder; PlayArrivedSong plays
        // that row although row 1 is selected.
        rig.part->Core.AddArrivedSong(path);
        QCOMPARE(rig.lv_list->model()->rowCount(), 4);
        const auto arrived = rig.Row(3);
        QCOMPARE(rig.Text(arrived, PlayColumn::Name), "new.mp3");
        QCOMPARE(rig.Text(arrived, PlayColumn::Folder), QString::fromStdString(rig.folder.Path()));
        rig.Select(rig.Row(1));
        rig.part->Core.PlayArrivedSong(path);
        rig.WaitForLyrics();
        QCOMPARE(rig.part->Core.CurrentSong, arrived);
        QCOMPARE(rig.Mode(), TPlayerMode::Playing);

        Put(rig, mp3_, "later.mp3");
        const QString later = QString::fromStdString(rig.folder.File("later.mp3"));
        rig.part->Core.AddArrivedSong(later);
        rig.part->Core.PlayArrivedSong(later);  // busy: the playing song goes on
        QCOMPARE(rig.part->Core.CurrentSong, arrived);
        QCOMPARE(rig.lv_list->model()->rowCount(), 5);
    }
};

QTEST_MAIN(PlayerPlaybackTest)
#include "player_playback_qtest.moc"
