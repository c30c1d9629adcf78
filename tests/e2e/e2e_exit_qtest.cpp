// The exit of the real program binary while work still waits on the network: five slow transfers,
// or the start-up chart refresh on a page that never comes; and the end a signal asks for. The exit ends the process
// without waiting for its workers, so it must end cleanly (status 0, the settings saved, the jobs kept for the next
// start) and leave no song file, only the part files the kept jobs continue. The
// program runs as a process under the offscreen platform with a driver plug-in that clicks its controls
// (tests/e2e/E2eDriverPlugin.cpp).
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "app/TFrm_Main.h"
#include "jobs/core/JobStore.h"
#include "platform/IniFile.h"
#include "service/SiteRules.h"
#include "support/E2eDemoService.h"
#include "support/FixtureHttpServer.h"
#include "support/TempFolder.h"

namespace {

const char* const kMirrors[] = {"good",  "fast",    "slow",   "stall", "reset", "nolength",
                                "small", "missing", "broken", "hop3",  "hop7"};

// One run of the program binary from a folder of its own (its program folder, where it keeps
// config.ini and the chart cache).
class ProgramRun {
public:
    TempFolder appDir, saveDir, runtimeDir;
    QProcess process;
    QStringList said;  // the driver's lines
    QString rest;      // what came after them

    ProgramRun() {
        const QString binary = VORLO_BINARY_DIR "/vorlo";
        QFile::copy(binary, QString::fromStdString(appDir.File("vorlo")));
        QFile(QString::fromStdString(appDir.File("vorlo")))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A user who has set up the program before: no wizard, up to five transfers, no speed
        // floor and a long stall limit (slow transfers go on), no playback.
        appDir.Write("config.ini",
                     "[Job]\nMaxJob=5\nMinSpeed=0\nMaxTime=600\n"
                     "[Config]\nShow_Wiz=0\nAutoPlay=0\nSaveDir=" +
                         saveDir.Path() + "\n");
    }
    ~ProgramRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // The site rules the start-up refresh finds beside the program: the charts at `chartHost`.
    void RulesWithCharts(const std::string& chartHost) {
        ServiceHosts hosts;
        hosts.search = hosts.chart = hosts.image = chartHost;
        WriteBuiltInRules(appDir.File("SysCon.ini"), hosts);
    }

    void Start(const QString& script, const QString& goFile = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_PLUGIN_PATH", VORLO_BINARY_DIR "/e2e-plugins");
        env.insert("QT_QPA_GENERIC_PLUGINS", "vorlo-e2e-driver");
        env.insert("VORLO_E2E_SCRIPT", script);
        env.insert("VORLO_E2E_GO", goFile);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir.Path()));  // its own one-copy lock
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(appDir.Path()));
        process.start(QString::fromStdString(appDir.File("vorlo")), {});
    }

    // Waits for the driver to report `line` (or the process to end first).
    bool WaitFor(const QString& line, int ms) {
        return QTest::qWaitFor(
                   [&] {
                       while (process.canReadLine()) said << QString::fromUtf8(process.readLine()).trimmed();
                       return said.contains("e2e-driver: " + line) || process.state() == QProcess::NotRunning;
                   },
                   ms) &&
               said.contains("e2e-driver: " + line);
    }

    // Everything the process said so far (kept: reading the pipes empties them).
    QString Output() {
        rest += QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
        QString ending;
        if (process.state() == QProcess::NotRunning)
            ending = QString("[%1, status %2]\n")
                         .arg(process.exitStatus() == QProcess::NormalExit ? "ended" : "crashed")
                         .arg(process.exitCode());
        return said.join('\n') + "\n" + rest + ending;
    }

    // Every file of the save folder: songs, and anything half-written (sorted as QStringList::sort does).
    QStringList SavedFiles() const {
        QStringList files =
            QDir(QString::fromStdString(saveDir.Path())).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.sort();
        return files;
    }

    // The jobs kept for the next start, and the names of the part files they continue.
    StoredJobs KeptJobs() const { return ReadJobStore(appDir.File("jobs.ini"), saveDir.Path()); }
    static QStringList PartNames(const StoredJobs& kept) {
        QStringList names;
        for (const std::string& path : kept.PartFiles()) names << QFileInfo(QString::fromStdString(path)).fileName();
        names.sort();
        return names;
    }
};

}  // namespace

class ExitTest : public QObject {
    Q_OBJECT

    // The demo service with every mirror giving 4 KB a second; the error text, empty when it runs.
    static QString StartWithSlowMirrors(E2eDemoService& service) {
        QStringList slow;
        for (const char* mirror : kMirrors) slow << "--mirror" << QString(mirror) + "=slow:4";
        return service.Start(slow);
    }

private slots:
    void initTestCase() {
        if (!NetworkPresent())
            QSKIP("no network interface but loopback is up: the program would refuse to start its work");
        QVERIFY2(QFileInfo::exists(VORLO_BINARY_DIR "/vorlo"), "the program is not built");
        QVERIFY2(QFileInfo::exists(VORLO_BINARY_DIR "/e2e-plugins/generic/libvorlo_e2e_driver.so"),
                 "the driver is not built");
    }

    // Five chart songs from mirrors that give 4 KB a second; the exit comes while all five run.
    void exitWhileFiveTransfersRun() {
        E2eDemoService service;
        const QString error = StartWithSlowMirrors(service);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        ProgramRun run;
        run.RulesWithCharts(service.Host());
        run.Start("transfers");
        QVERIFY2(run.WaitFor("five transfers running", 180000), qPrintable(run.Output()));
        QVERIFY2(run.process.waitForFinished(60000), qPrintable(run.Output()));
        const QString output = run.Output();
        QVERIFY2(output.contains(QStringLiteral("e2e-driver: asked: 你确定要退出吗？")), qPrintable(output));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);

        const StoredJobs kept = run.KeptJobs();
        QCOMPARE(kept.jobs.size(), size_t(5));
        QCOMPARE(run.SavedFiles(), ProgramRun::PartNames(kept));  // no song, no part file of a job not kept
        const IniFile config(run.appDir.File("config.ini"));
        QVERIFY(!config.ReadString("Config", "LastTime", "").empty());  // the refresh had finished
        QVERIFY(!config.ReadString("Lrc", "LrcFont1", "").empty());     // the exit saved the settings
    }

    // The start-up refresh waits on a chart page that never comes; the exit from the tray menu.
    void exitWhileTheChartRefreshWaits() {
        FixtureHttpServer charts;
        FixtureResponse never = FixtureResponse::Text(std::string(100000, ' '));
        never.stallAfter = 0;
        charts.Route("/topso/mp3topsong.html", never);

        TempFolder signal;
        const QString go = QString::fromStdString(signal.File("go"));
        ProgramRun run;
        run.RulesWithCharts(charts.Host());
        run.Start("refresh", go);
        QVERIFY2(run.WaitFor("wait window shown", 120000), qPrintable(run.Output()));
        QVERIFY2(QTest::qWaitFor([&] { return !charts.Requests().empty(); }, 60000), qPrintable(run.Output()));
        signal.Write("go", "");
        QVERIFY2(run.process.waitForFinished(60000), qPrintable(run.Output()));
        const QString output = run.Output();
        QVERIFY2(output.contains("e2e-driver: exit from the tray menu"), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("e2e-driver: asked: 你确定要退出吗？")), qPrintable(output));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);

        QVERIFY(run.SavedFiles().isEmpty());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(run.appDir.File("Cache/Top0.ini"))));
        const IniFile config(run.appDir.File("config.ini"));
        QVERIFY(config.ReadString("Config", "LastTime", "").empty());  // no refresh finished
        QVERIFY(!config.ReadString("Lrc", "LrcFont1", "").empty());    // the exit saved the settings
    }

    // A session's end (or a kill, or a closed terminal) while five transfers run: the exit as 退出
    // makes it, without its question. The start cleared what an earlier crash left.
    void endOnSignalWhileFiveTransfersRun_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void endOnSignalWhileFiveTransfersRun() {
        QFETCH(int, signal);
        E2eDemoService service;
        const QString error = StartWithSlowMirrors(service);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        ProgramRun run;
        run.RulesWithCharts(service.Host());
        const std::string crashedPart = run.saveDir.Write(".vorlo-part-Q7x9Zb", "half a song");
        const std::string crashedWrite = run.appDir.Write(".config.ini.tmp4242-0", "[Job]\nMax");
        const std::string usersFile = run.saveDir.Write("vorlo-part-Q7x9Zb.mp3", "a song");
        run.Start("transfers-held");
        QVERIFY2(run.WaitFor("five transfers running", 180000), qPrintable(run.Output()));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(crashedPart)));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(crashedWrite)));
        QVERIFY(QFileInfo::exists(QString::fromStdString(usersFile)));

        QVERIFY(::kill(pid_t(run.process.processId()), signal) == 0);
        QVERIFY2(run.process.waitForFinished(60000), qPrintable(run.Output()));
        const QString output = run.Output();
        QVERIFY2(!output.contains("e2e-driver: asked:"), qPrintable(output));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);

        const StoredJobs kept = run.KeptJobs();
        QCOMPARE(kept.jobs.size(), size_t(5));
        QStringList left = ProgramRun::PartNames(kept) << "vorlo-part-Q7x9Zb.mp3";
        left.sort();
        QCOMPARE(run.SavedFiles(), left);  // no part file but those the kept jobs continue
        const IniFile config(run.appDir.File("config.ini"));
        QVERIFY(!config.ReadString("Lrc", "LrcFont1", "").empty());  // saved as the exit saves it
        QCOMPARE(config.ReadString("Config", "Default_Type", ""), std::string("0"));
        QCOMPARE(config.ReadString("Config", "SaveDir", ""), run.saveDir.Path());
        QCOMPARE(config.ReadString("Job", "MaxTime", ""), std::string("600"));
    }
};

QTEST_MAIN(ExitTest)
#include "e2e_exit_qtest.moc"
