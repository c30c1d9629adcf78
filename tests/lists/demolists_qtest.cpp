// The song lists against the demo music service: a keyword search and chart 0, end to end through
// the real fetch, the built-in patterns and the widgets.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "lists/TChartPart.h"
#include "lists/TFrm_Wait.h"
#include "lists/TSearchPart.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/TempFolder.h"
#include "widgets/ClickLabel.h"

namespace {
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

class DemoListsTest : public QObject {
    Q_OBJECT
    TempFolder appDir;
    TempFolder catalogue;
    QProcess service;
    std::string host;
    std::unique_ptr<QWidget> window;

    QStringList Row(QTreeWidget* list, int i) const {
        QStringList out;
        for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(i)->text(c);
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(kDemoBinary), "the demo service is not built");
        catalogue.Write("catalogue.tsv", kCatalogue);
        for (const char* id : {"a01", "a02", "a03", "a04"}) catalogue.Write(std::string("media/") + id + ".mp3", std::string(40000, 'x'));
        service.start(kDemoBinary, {"--port", "0", "--catalogue", QString::fromStdString(catalogue.Path()), "--quiet",
                                    "--no-generate"});
        QVERIFY(service.waitForStarted(30000));
        QVERIFY(QTest::qWaitFor([&] { return service.canReadLine(); }, 60000));
        const QString ready = QString::fromUtf8(service.readLine());
        const qsizetype at = ready.indexOf("http://");
        QVERIFY2(at >= 0, qPrintable(ready));
        host = ready.mid(at + 7).section('/', 0, 0).toStdString();
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = host;
        SetAppDir(appDir.Path());
        window = std::make_unique<QWidget>();
    }

    void cleanupTestCase() {
        window.reset();
        service.terminate();
        service.waitForFinished(20000);
    }

    void aSearchFillsTheListFromTheService() {
        auto* edt = new QLineEdit(window.get());
        auto* btn = new QPushButton(window.get());
        auto* lvSearch = new QTreeWidget(window.get());
        lvSearch->setColumnCount(7);
        auto* lvTop = new QTreeWidget(window.get());
        auto* nb1 = new QStackedWidget(window.get());
        nb1->addWidget(new QWidget);
        nb1->addWidget(new QWidget);
        QStringList statuses;
        TSearchPart part({edt, btn, lvSearch, lvTop, nb1}, {[] { return 0; }, [&](const QString& s) { statuses << s; }});
        edt->setText(QStringLiteral(" 月光 "));
        part.btn_searchClick();
        QVERIFY(QTest::qWaitFor([&] { return !part.Searching(); }, 30000));

        QCOMPARE(lvSearch->topLevelItemCount(), 3);   // a01 on two mirrors, a04 on one
        QStringList first = Row(lvSearch, 0), second = Row(lvSearch, 1), third = Row(lvSearch, 2);
        QCOMPARE(first.mid(0, 6), (QStringList{"月光下的约定", "林晓月", "夜色温柔", "mp3", "0.04 M", "快"}));
        QCOMPARE(second.mid(0, 6), (QStringList{"月光下的约定", "林晓月", "夜色温柔", "mp3", "0.04 M", "中"}));
        QCOMPARE(third.mid(0, 6), (QStringList{"月光曲", "林晓月", "", "mp3", "未知", "快"}));
        QVERIFY(first[6].startsWith("http://" + QString::fromStdString(host)));
        QCOMPARE(nb1->currentIndex(), 1);
        QCOMPARE(statuses.last(), QStringLiteral("找到 3 首歌曲。"));

        // A keyword the catalogue does not know.
        edt->setText(QStringLiteral("不存在的歌"));
        part.btn_searchClick();
        QVERIFY(QTest::qWaitFor([&] { return !part.Searching(); }, 30000));
        QCOMPARE(statuses.last(), QStringLiteral("没有找到相关歌曲。"));
        QCOMPARE(lvSearch->topLevelItemCount(), 0);

        // Reserved characters reach the service as typed: "#" does not end the word, so the
        // format filter after it still applies, and "+" is no blank.
        for (const QString& keyword : {QStringLiteral("月光#"), QStringLiteral("月光+曲")}) {
            edt->setText(keyword);
            part.btn_searchClick();
            QVERIFY(QTest::qWaitFor([&] { return !part.Searching(); }, 30000));
            QCOMPARE(statuses.last(), QStringLiteral("没有找到相关歌曲。"));
        }
    }

    void chartZeroFromTheService() {
        TChartWidgets w;
        for (auto& label : w.labels) label = new TClickLabel(window.get());
        w.lv_top = new QTreeWidget(window.get());
        w.lv_top->setColumnCount(4);
        w.nb1 = new QStackedWidget(window.get());
        w.nb1->addWidget(new QWidget);
        TChartPart part(w, {});
        part.Act_GetTopExecute(w.labels[0]);
        QTreeWidget* lv = w.lv_top;
        QCOMPARE(lv->topLevelItemCount(), 3);
        QCOMPARE(Row(lv, 0).mid(0, 3), (QStringList{"1", "月光下的约定", "林晓月"}));
        QCOMPARE(Row(lv, 1).mid(0, 3), (QStringList{"2", "秋日私语", "周梦蝶"}));
        QCOMPARE(Row(lv, 2).mid(0, 3), (QStringList{"3", "Rock & Roll 之夜", ""}));
        QVERIFY(Row(lv, 2)[3].contains("ct=134217728"));
    }
};

QTEST_MAIN(DemoListsTest)
#include "demolists_qtest.moc"
