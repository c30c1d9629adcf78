// The song lists against the demo music service: a keyword search and chart 0, end to end through
// the real fetch, the built-in patterns and the models.
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "ListRows.h"
#include "lists/core/ChartController.h"
#include "lists/core/SearchController.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/TempFolder.h"

using namespace listrows;

namespace {
// The demo service binary's path is fixed at compile time from VORLO_BINARY_DIR.
const char* const kDemoBinary = VORLO_BINARY_DIR "/tools/demo-service/vorlo-demo-service";

// id, format, title, singer, album, mirrors, charts
const char* const kCatalogue =
    "mirror\tgood\t9\tok\n"
    "mirror\tmid\t5\tok\n"
    "mirror\tslowpic\t3\tok\n"
    "mirror\tnolength\t7\tnolength\n"
    "song\ta01\tmp3\tmedia/a01.mp3\t月光下的约定\t林晓月\t夜色温柔\tgood,mid\t0,1\t-\n"
    "song\ta02\tmp3\tmedia/a02.mp3\tRock & Roll 之夜\tThe Band\t远行 & 归来\tslowpic\t0-,2\t-\n"
    "song\ta03\twma\tmedia/a03.mp3\t秋日私语\t周梦蝶\t钢琴诗篇\tgood\t0,2\t-\n"
    "song\ta04\tmp3\tmedia/a04.mp3\t月光曲\t林晓月\t-\tnolength\t1\t-\n";
}  // namespace

// One demo service process serves every slot: initTestCase starts it and points all hosts at it,
// cleanupTestCase ends it.
class DemoListsTest : public QObject {
    Q_OBJECT
    TempFolder appDir;
    // Holds catalogue.tsv and the media files it names.
    TempFolder catalogue;
    QProcess service;
    // The host and port the service reports once it listens.
    std::string host;

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(kDemoBinary), "the demo service is not built");
        catalogue.Write("catalogue.tsv", kCatalogue);
        for (const char* id : {"a01", "a02", "a03", "a04"})
            catalogue.Write(std::string("media/") + id + ".mp3", std::string(40000, 'x'));
        // Port 0 lets the service pick a free port; the address is read back from the first line
        // it prints.
        service.start(kDemoBinary, {"--port", "0", "--catalogue", QString::fromStdString(catalogue.Path()), "--quiet",
                                    "--no-generate"});
        QVERIFY(service.waitForStarted(30000));
        QVERIFY(QTest::qWaitFor([&] { return service.canReadLine(); }, 60000));
        const QString ready = QString::fromUtf8(service.readLine());
        const qsizetype at = ready.indexOf("http://");
        QVERIFY2(at >= 0, qPrintable(ready));
        host = ready.mid(at + 7).section('/', 0, 0).toStdString();
        // Search, chart and image requests all go to the demo service.
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = host;
        // Any cache or rules file goes into a temp folder.
        SetAppDir(appDir.Path());
    }

    void cleanupTestCase() {
        service.terminate();
        service.waitForFinished(20000);
    }

    void aSearchFillsTheListFromTheService() {
        SongListModel found(SongListModel::Kind::Search);
        SearchController search(&found);
        QStringList statuses;
        connect(&search, &SearchController::statusChanged, this, [&](const QString& s) { statuses << s; });
        bool shown = false;
        connect(&search, &SearchController::resultsShown, this, [&] { shown = true; });
        auto find = [&](const QString& keyword) {
            // Starts a search for the keyword on page 0 and reports whether it ended within 30 s.
            search.Start(keyword, 0);
            return QTest::qWaitFor([&] { return !search.Searching(); }, 30000);
        };
        // The blanks around the keyword are trimmed before the search.
        QVERIFY(find(QStringLiteral(" 月光 ")));
        QCOMPARE(found.rowCount(), 3);  // a01 on two mirrors, a04 on one
        QStringList first = RowTexts(&found, 0), second = RowTexts(&found, 1), third = RowTexts(&found, 2);
        // The two rows for a01 differ only in the mirror's speed column, from the good and mid
        // mirrors.
        QCOMPARE(first.mid(0, 6), (QStringList{"月光下的约定", "林晓月", "夜色温柔", "mp3", "0.04 M", "快"}));
        QCOMPARE(second.mid(0, 6), (QStringList{"月光下的约定", "林晓月", "夜色温柔", "mp3", "0.04 M", "中"}));
        // a04 has "-" as its album, shown empty, and its mirror gives no length, so the size
        // column shows the unknown text.
        QCOMPARE(third.mid(0, 6), (QStringList{"月光曲", "林晓月", "", "mp3", "未知", "快"}));
        QVERIFY(first[6].startsWith("http://" + QString::fromStdString(host)));
        QVERIFY(shown);
        QCOMPARE(statuses.last(), QStringLiteral("找到 3 首歌曲。"));

        // A keyword the catalogue does not know.
        QVERIFY(find(QStringLiteral("不存在的歌")));
        QCOMPARE(statuses.last(), QStringLiteral("没有找到相关歌曲。"));
        QCOMPARE(found.rowCount(), 0);

        // Reserved characters reach the service as typed: "#" does not end the word, so the
        // format filter after it still applies, and "+" is no blank.
        for (const QString& keyword : {QStringLiteral("月光#"), QStringLiteral("月光+曲")}) {
            // Both keywords end with the no-results status, so "#" and "+" reach the service
            // unchanged.
            QVERIFY(find(keyword));
            QCOMPARE(statuses.last(), QStringLiteral("没有找到相关歌曲。"));
        }
    }

    void chartZeroFromTheService() {
        SongListModel shown(SongListModel::Kind::Chart);
        ChartController charts(&shown, ConfigInfo);
        // The chart list is empty, so chart 0 is fetched from the demo service through the
        // built-in patterns.
        charts.Open(0);
        QVERIFY(QTest::qWaitFor([&] { return !charts.ChartLoading(); }, 30000));
        QCOMPARE(shown.rowCount(), 3);
        QCOMPARE(RowTexts(&shown, 0).mid(0, 3), (QStringList{"1", "月光下的约定", "林晓月"}));
        QCOMPARE(RowTexts(&shown, 1).mid(0, 3), (QStringList{"2", "秋日私语", "周梦蝶"}));
        // a02 comes third with an empty singer, after the two songs whose singer shows.
        QCOMPARE(RowTexts(&shown, 2).mid(0, 3), (QStringList{"3", "Rock & Roll 之夜", ""}));
        QVERIFY(RowTexts(&shown, 2)[3].contains("ct=134217728"));
    }
};

QTEST_MAIN(DemoListsTest)
#include "demolists_qtest.moc"
