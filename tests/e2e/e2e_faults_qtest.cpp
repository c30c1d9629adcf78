// Misbehaving mirrors and save folders, seen through the whole program: a chart song whose first
// mirror (or whose save folder) fails in one way per row. Each row shows its log line, that the
// next candidate ran, and that no partial or empty song file is left in the save folder. The
// mirror is told how to fail through the demo service's control page; the folders are real
// mounts (a read-only and a one-megabyte file system) where the system allows them.
#include <QFileInfo>
#include <QProcess>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui_TFrm_Main.h"
#include "E2eWindow.h"
#include "lists/TFrm_Wait.h"
#include "service/SiteRules.h"
#include "support/E2eDemoService.h"
#include "support/TempFolder.h"
#include "widgets/ClickLabel.h"

using namespace e2e;

namespace {

enum class Folder { Plain, ReadOnly, Full };

// A save folder for one row. ReadOnly and Full are file systems mounted for the row; Reason()
// says why one could not be made.
class SaveFolder {
public:
    explicit SaveFolder(Folder kind) {
        path_ = dir_.File("songs");
        std::filesystem::create_directory(path_);
        if (kind == Folder::ReadOnly) MountReadOnly();
        if (kind == Folder::Full) MountFull();
    }
    ~SaveFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (chmoded_) ::chmod(path_.c_str(), 0755);
    }
    const std::string& Path() const { return path_; }
    const QString& Reason() const { return reason_; }

private:
    void MountReadOnly() {
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0) {
            mounted_ = true;
        } else if (geteuid() != 0 && ::chmod(path_.c_str(), 0555) == 0) {
            chmoded_ = true;  // a folder's permissions hold for anyone but root
        } else {
            reason_ = QString("cannot make a read-only folder: mount: %1").arg(strerror(errno));
        }
    }
    void MountFull() {
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m") == 0) {
            mounted_ = true;
            return;
        }
        const QString tmpfsError = strerror(errno);
        // Else a small file system in a file, through a loop device.
        const std::string image = dir_.File("disk.img");
        std::ofstream(image).close();
        std::filesystem::resize_file(image, 1024 * 1024);
        QProcess mkfs, mount;
        mkfs.start("mkfs.ext2", {"-q", "-F", QString::fromStdString(image)});
        const bool made = mkfs.waitForFinished(60000) && mkfs.exitCode() == 0;
        if (made) {
            mount.start("mount", {"-o", "loop", QString::fromStdString(image), QString::fromStdString(path_)});
            mounted_ = mount.waitForFinished(60000) && mount.exitCode() == 0;
        }
        if (!mounted_)
            reason_ = "cannot mount a small file system: tmpfs: " + tmpfsError + "; loop: " +
                      (made ? QString::fromUtf8(mount.readAllStandardError()) : QStringLiteral("mkfs.ext2 failed"));
    }

    TempFolder dir_;
    std::string path_;
    bool mounted_ = false, chmoded_ = false;
    QString reason_;
};

}  // namespace

class FaultsTest : public QObject {
    Q_OBJECT
    E2eDemoService service;
    TempFolder appDir;
    std::unique_ptr<TFrm_Main> f;
    Screens shots{"faults"};
    QString chosenFolder;  // the folder picker's answer

private slots:
    void initTestCase() {
        const QString error = service.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = service.Host();
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            Dialogs::Answer a{true, {}, {}, {}};
            if (r.kind == Dialogs::Kind::Folder) a.value = chosenFolder;
            return a;
        });
        // A user who has set up the program before: no wizard, stalls given up after 8 s, no
        // playback to wait for.
        appDir.Write("config.ini",
                     "[Job]\nMaxJob=5\nMinSpeed=5\nMaxTime=8\n"
                     "[Config]\nShow_Wiz=0\nAutoPlay=0\nSaveDir=" +
                         appDir.Path() + "\n");
    }

    // Each row is a run of the program of its own: a chart row keeps the target file of its first
    // transfer for every later job of the same row, so a row's song must not have been fetched before.
    void init() {
        f = StartProgram(appDir.Path());
        f->show();
        // The first start fetches the charts (there is no cache yet); later ones find them fresh.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QString::fromStdString(appDir.File("Cache/Top1.ini"))) &&
                                     !f->Parts()->chartView->Frm_Wait->isVisible() && !f->tmr1.isActive(),
                                 120000);
        Click(f->ChartLabels()[1]);  // 新歌TOP100: 月光下的约定 lists the mirrors "missing" and "good"
        QTRY_VERIFY(f->Form().lv_top->model()->rowCount() > 0);
    }

    void cleanup() {
        Click(f->findChild<QWidget*>("btn_exit"));  // the exit question is answered Yes
        QTRY_VERIFY(f->Closing());
        f.reset();
    }

    void cleanupTestCase() {
        f.reset();
        Dialogs::SetResponder({});
        service.Stop();
    }

    void badMirrorOrFolder_data() {
        QTest::addColumn<QString>("firstMirror");  // the mode of the song's first mirror
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("line");  // the first candidate's failure line (its start)
        QTest::addColumn<bool>("secondSucceeds");

        const auto plain = int(Folder::Plain);
        QTest::newRow("reset mid-body") << "reset:1m" << plain << "下载失败，错误信息：(20" << true;  // 200 or 206
        QTest::newRow("500") << "status:500" << plain << "下载失败，错误信息：(500)" << true;
        QTest::newRow("six redirects") << "redirect:6" << plain << "下载失败，错误信息：(30" << true;
        QTest::newRow("endless trickle") << "slow:1" << plain
                                         << "下载速度连续 10  次低于定义的最小速度，跳过当前下载地址。" << true;
        QTest::newRow("stall") << "stall:256k" << plain << "下载超时，尝试下一个下载地址。" << true;
        QTest::newRow("no length") << "nolength" << plain << "歌曲文件小于定义值。，跳过当前下载地址。" << true;
        QTest::newRow("read-only save folder") << "ok" << int(Folder::ReadOnly) << "Cannot create file \"" << false;
        QTest::newRow("full save folder") << "ok" << int(Folder::Full) << "Cannot write file \"" << false;
    }

    void badMirrorOrFolder() {
        QFETCH(QString, firstMirror);
        QFETCH(int, folder);
        QFETCH(QString, line);
        QFETCH(bool, secondSucceeds);

        SaveFolder save{Folder(folder)};
        if (!save.Reason().isEmpty()) QSKIP(qPrintable(save.Reason()));
        QVERIFY(service.SetMirror("missing", firstMirror.toStdString()));
        chosenFolder = QString::fromStdString(save.Path());
        Click(f->Form().btn_Borw);  // the save folder for this row
        QCOMPARE(ConfigInfo.SaveDir, save.Path());

        const Ui::TFrm_Main* ui = &f->Form();
        const QModelIndex item = FindRow(ui->lv_top, 1, QStringLiteral("月光下的约定"));
        QVERIFY(item.isValid());
        const TSongRow row = SongOfRow(ui->lv_top, item);
        const int songsBefore = ui->lv_list->model()->rowCount();
        DoubleClickRow(ui->lv_top, item);
        auto ended = [&] {
            const QStringList log = LogTexts(row->Log);
            return !log.isEmpty() && (log.last() == "下载完成。" || log.last() == "已经没有可用地址,任务结束。 ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 120000);
        // A song that arrived leaves the job list on the job's closing message.
        if (secondSucceeds) QTRY_COMPARE(ui->lv_down->model()->rowCount(), 0);
        // A failed job stays in the job list; its log shows in the memo when it is selected.
        if (const int jobs = ui->lv_down->model()->rowCount()) ClickRow(ui->lv_down, jobs - 1);
        shots.Take(f.get(), QString(QTest::currentDataTag()).replace(' ', '-'));

        const QStringList log = LogTexts(row->Log);
        const int failure = FindLine(log, line);
        QVERIFY2(failure >= 0, qPrintable(log.join('\n')));
        QVERIFY2(log.value(failure + 1)
                     .startsWith("开始尝试第 2 个下载地址：http://" + QString::fromStdString(service.Host()) +
                                 "/mirror/good/"),
                 qPrintable(log.join('\n')));
        const QStringList files = SongFiles(save.Path());
        if (secondSucceeds) {
            QCOMPARE(log.last(), QStringLiteral("下载完成。"));
            QCOMPARE(files.size(), 1);
            QVERIFY(QFileInfo(chosenFolder + "/" + files[0]).size() > 3 * 1024 * 1024);
            QTRY_COMPARE(ui->lv_list->model()->rowCount(), songsBefore + 1);  // on the job's closing message
        } else {
            QVERIFY2(FindLine(log, line, failure + 1) > failure, qPrintable(log.join('\n')));  // the second one too
            QCOMPARE(log.last(), QStringLiteral("已经没有可用地址,任务结束。 "));
            QVERIFY2(files.isEmpty(), qPrintable(files.join(',')));
            QCOMPARE(ui->lv_list->model()->rowCount(), songsBefore);
        }
        if (folder == int(Folder::Full))
            QVERIFY2(log.join('\n').contains("No space left on device"), qPrintable(log.join('\n')));
        if (folder == int(Folder::ReadOnly))
            QVERIFY2(log.join('\n').contains("Read-only file system") || log.join('\n').contains("Permission denied"),
                     qPrintable(log.join('\n')));
        QVERIFY(service.SetMirror("missing", "status:404"));
    }
};

QTEST_MAIN(FaultsTest)
#include "e2e_faults_qtest.moc"
