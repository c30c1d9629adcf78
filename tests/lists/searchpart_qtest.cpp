// The keyword search with real widgets against a local HTTP server that plays the service.
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "ListsPages.h"
#include "lists/TSearchPart.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "support/TempFolder.h"
#include "widgets/Dialogs.h"

using namespace listspages;

namespace {
std::string PercentBytes(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80 && c != ' ') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

// Records the addresses the search page menu item hands to the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class SearchPartTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempFolder> dir;
    std::unique_ptr<FixtureHttpServer> server;
    std::unique_ptr<QWidget> window;
    QLineEdit* edt = nullptr;
    QPushButton* btn = nullptr;
    QTreeWidget* lvSearch = nullptr;
    QTreeWidget* lvTop = nullptr;
    QStackedWidget* nb1 = nullptr;
    TSearchPart* part = nullptr;
    int typeItem = 0;
    QStringList statuses;
    QStringList messages;

    const std::vector<SearchRow> rows = {
        {"http://ref.example/song?id=1&ct=134217728", "<b>Blue</b>\r\n  Moon", "A:Singer", "Best &amp; More",
         "3.25 M", "mp3", 9},
        {"http://ref.example/song?id=2", "第二首", "歌手", "专辑", "未知", "wma", 6},
        {"http://ref.example/song?id=3", "Third", "C", "D", "1.5 K", "rm", 2},
    };

    void ServeRows(const std::vector<SearchRow>& page, FixtureResponse shape = {}) {
        shape.body = Utf8ToGb18030(SearchPageHtml(page, server->Host()));
        server->Route("/m", shape);
    }

    bool WaitIdle() { return QTest::qWaitFor([&] { return !part->Searching(); }, 30000); }

private slots:
    void init() {
        dir = std::make_unique<TempFolder>();
        SetAppDir(dir->Path());
        server = std::make_unique<FixtureHttpServer>();
        DefaultHosts().search = DefaultHosts().chart = DefaultHosts().image = server->Host();
        window = std::make_unique<QWidget>();
        edt = new QLineEdit(window.get());
        btn = new QPushButton(window.get());
        lvSearch = new QTreeWidget(window.get());
        lvSearch->setColumnCount(7);
        lvTop = new QTreeWidget(window.get());
        lvTop->setColumnCount(4);
        lvTop->setSelectionMode(QAbstractItemView::ExtendedSelection);
        nb1 = new QStackedWidget(window.get());
        nb1->addWidget(new QWidget);
        nb1->addWidget(new QWidget);
        statuses.clear();
        messages.clear();
        typeItem = 0;
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            messages << r.text;
            return Dialogs::Answer{true, {}, {}};
        });
        part = new TSearchPart({edt, btn, lvSearch, lvTop, nb1},
                               {[this] { return typeItem; }, [this](const QString& s) { statuses << s; }},
                               window.get());
    }

    void cleanup() {
        QVERIFY(WaitIdle());
        Dialogs::SetResponder({});
        window.reset();
        server.reset();
        dir.reset();
    }

    void searchFillsTheListWithCleanedRows() {
        ServeRows(rows);
        edt->setText("  Blue Moon ");
        part->btn_searchClick();
        QVERIFY(!btn->isEnabled());
        QCOMPARE(statuses.value(0), QStringLiteral("正在搜索，请稍候..."));
        QVERIFY(WaitIdle());

        QVERIFY(btn->isEnabled());
        QCOMPARE(lvSearch->topLevelItemCount(), 3);
        const QStringList first{"Blue Moon", "A_Singer", "Best & More", "mp3", "3.25 M", "快",
                                "http://ref.example/song?id=1&ct=134217728"};
        for (int c = 0; c < first.size(); ++c) QCOMPARE(lvSearch->topLevelItem(0)->text(c), first[c]);
        QCOMPARE(lvSearch->topLevelItem(1)->text(0), QStringLiteral("第二首"));
        QCOMPARE(lvSearch->topLevelItem(1)->text(4), QStringLiteral("未知"));
        QCOMPARE(lvSearch->topLevelItem(1)->text(5), QStringLiteral("中"));
        QCOMPARE(lvSearch->topLevelItem(2)->text(5), QStringLiteral("慢"));
        QCOMPARE(nb1->currentIndex(), 1);
        QCOMPARE(statuses.last(), QStringLiteral("找到 3 首歌曲。"));
        QVERIFY(!std::filesystem::exists(dir->File("SysCon.ini")));
        QCOMPARE(part->RowOfItem(lvSearch->topLevelItem(2)), part->SearchResults[2]);
        QVERIFY(!part->RowOfItem(lvTop->invisibleRootItem()));
        QCOMPARE(server->Requests().size(), size_t(1));
        QVERIFY(server->Requests()[0].query.find("word=Blue%20Moon&lm=0") != std::string::npos);
    }

    void formatItemsAndKeywordReachTheService() {
        ServeRows({rows[2]});
        const std::pair<int, std::string> formats[] = {{1, "lm=2"}, {2, "lm=1"}, {3, "lm=6"}, {0, "lm=0"}, {-1, ""}};
        edt->setText(QStringLiteral("周杰伦 晴天"));
        for (const auto& [item, filter] : formats) {
            typeItem = item;
            // Enter in the edit starts the search as the button does.
            QTest::keyClick(edt, Qt::Key_Return);
            QVERIFY(WaitIdle());
            const std::string query = server->Requests().back().query;
            const std::string word = "word=" + PercentBytes(Utf8ToGb18030("周杰伦 晴天")) + "&" + filter;
            QVERIFY2(query.size() >= word.size() && query.compare(query.size() - word.size(), word.size(), word) == 0,
                     query.c_str());
            QCOMPARE(lvSearch->topLevelItemCount(), 1);
        }
    }

    void emptyKeywordIsRefused() {
        edt->setText(" \t ");
        part->btn_searchClick();
        QCOMPARE(messages, QStringList{QStringLiteral("关键字不能为空。")});
        // Enter closes the box on its way down; its release alone must not ask again.
        QTest::keyRelease(edt, Qt::Key_Return);
        QCOMPARE(messages.size(), 1);
        QTest::keyClick(edt, Qt::Key_Enter);
        QCOMPARE(messages.size(), 2);
        QVERIFY(btn->isEnabled());
        QVERIFY(!part->Searching());
        QVERIFY(server->Requests().empty());
    }

    void searchWhileOneRunsIsRefusedAndTheOldListIsEmptied() {
        ServeRows(rows);
        edt->setText("first");
        part->btn_searchClick();
        QVERIFY(WaitIdle());
        QCOMPARE(lvSearch->topLevelItemCount(), 3);

        FixtureResponse slow;
        slow.chunkSize = 200;
        slow.chunkDelayMs = 300;
        ServeRows({rows[1]}, slow);
        edt->setText("second");
        part->btn_searchClick();
        QCOMPARE(lvSearch->topLevelItemCount(), 0);   // no item shows a row that is gone
        QCOMPARE(part->SearchResults.Count(), 0);
        part->btn_searchClick();
        QTest::keyClick(edt, Qt::Key_Return);
        QVERIFY(part->Searching());
        QVERIFY(WaitIdle());
        QCOMPARE(server->Requests().size(), size_t(2));
        QCOMPARE(lvSearch->topLevelItemCount(), 1);
        QCOMPARE(lvSearch->topLevelItem(0)->text(0), QStringLiteral("第二首"));
    }

    // A fetch that failed and a page without rows read differently.
    void failedFetchAndEmptyPageSayWhatHappened() {
        DefaultHosts().search = "127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort());
        edt->setText("nothing");
        part->btn_searchClick();
        QVERIFY(WaitIdle());
        QCOMPARE(statuses.last(), QStringLiteral("搜索失败。"));
        QCOMPARE(part->SearchResults.Count(), 0);
        QVERIFY(btn->isEnabled());

        DefaultHosts().search = server->Host();
        server->Route("/m", FixtureResponse::Text("<html><td>broken <a href=\"x\" target=\"_blank\" title=\""));
        statuses.clear();
        part->btn_searchClick();
        QVERIFY(WaitIdle());
        QCOMPARE(statuses.last(), QStringLiteral("没有找到相关歌曲。"));
        QCOMPARE(lvSearch->topLevelItemCount(), 0);
    }

    void aRulesFileOfTheUsersIsReplacedAndRemoved() {
        dir->Write("SysCon.ini", "[SearchEx]\r\nEx=nothing(matches)here\r\n");
        ServeRows(rows);
        edt->setText("x");
        part->btn_searchClick();
        QVERIFY(!std::filesystem::exists(dir->File("SysCon.ini")));
        QVERIFY(WaitIdle());
        QCOMPARE(lvSearch->topLevelItemCount(), 3);
    }

    void popupMenuHandlersWorkOnTheChartList() {
        for (int i = 0; i < 3; ++i)
            lvTop->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i + 1), "t", "s",
                                                                   i == 0 ? "http://host/m?word=a"
                                                                   : i == 1 ? "file:///etc/passwd"
                                                                            : "https://host/x"}));
        lvSearch->addTopLevelItem(new QTreeWidgetItem(QStringList{"s"}));
        part->A6Click();
        QCOMPARE(lvTop->selectedItems().size(), 3);
        QCOMPARE(lvSearch->selectedItems().size(), 0);

        QMenu menu;
        QAction* separator = menu.addSeparator();
        QAction* openPage = menu.addAction("open");
        part->pm_downPopup(lvTop, openPage, separator);
        QVERIFY(!openPage->isEnabled());   // three rows selected
        lvTop->clearSelection();
        lvTop->topLevelItem(0)->setSelected(true);
        part->pm_downPopup(lvSearch, openPage, separator);
        QVERIFY(!openPage->isEnabled());   // opened on the search list
        part->pm_downPopup(lvTop, openPage, separator);
        QVERIFY(openPage->isEnabled() && separator->isEnabled());

        UrlSink sink;
        for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &sink, "open");
        for (int i : {0, 1, 2}) {
            lvTop->clearSelection();
            lvTop->topLevelItem(i)->setSelected(true);
            part->U1Click();
        }
        lvTop->selectAll();
        part->U1Click();   // more than one row: nothing
        for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(sink.opened, (QList<QUrl>{QUrl("http://host/m?word=a"), QUrl("https://host/x")}));
    }
};

QTEST_MAIN(SearchPartTest)
#include "searchpart_qtest.moc"
