// The keyword search with real widgets over the result model, against a local HTTP server that
// plays the service; also the song lists' pop-up handlers and the songs they hand to downloads.
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "ListRows.h"
#include "ListsPages.h"
#include "lists/TSearchPart.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "widgets/Dialogs.h"

using namespace listspages;
using namespace listrows;

namespace {
// Percent-encodes the blank and every byte of 0x80 or above as % plus two upper-case hex digits,
// and leaves other ASCII bytes alone, so "a b" gives "a%20b". The tests feed it the GB18030 bytes
// of a keyword to build the query they expect.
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
    // Every address handed to open, in order.
    QList<QUrl> opened;
public slots:
    // Named by its slot name in QDesktopServices::setUrlHandler, so addresses come to this list
    // instead of a browser.
    void open(const QUrl& url) { opened << url; }
};

class SearchPartTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ServiceStandIn> service;
    // Owns every widget and model below through Qt parenting; the raw pointers own nothing.
    std::unique_ptr<QWidget> window;
    QLineEdit* edt = nullptr;
    QPushButton* btn = nullptr;
    QTreeView* lvSearch = nullptr;
    QTreeView* lvTop = nullptr;
    QStackedWidget* nb1 = nullptr;
    SongListModel* found = nullptr;
    SongListModel* chart = nullptr;
    SearchController* part = nullptr;
    TSearchPart* view = nullptr;
    // Format item passed to Start whenever the view asks for a search.
    int typeItem = 0;
    // Every status text the controller sent, in order.
    QStringList statuses;
    // Texts of the message boxes, each answered by the responder set in init.
    QStringList messages;

    // The first row carries tags, a CRLF with blanks, a colon and an entity, all to be cleaned.
    // The speed numbers 9, 6 and 2 fall in the fast, middle and slow classes.
    const std::vector<SearchRow> rows = {
        {"http://ref.example/song?id=1&ct=134217728", "<b>Blue</b>\r\n  Moon", "A:Singer", "Best &amp; More", "3.25 M",
         "mp3", 9},
        {"http://ref.example/song?id=2", "第二首", "歌手", "专辑", "未知", "wma", 6},
        {"http://ref.example/song?id=3", "Third", "C", "D", "1.5 K", "rm", 2},
    };

    // Serves the rows as a GB18030 search page on /m. shape may carry chunking and delays; its
    // body is always replaced.
    void ServeRows(const std::vector<SearchRow>& page, FixtureResponse shape = {}) {
        shape.body = Utf8ToGb18030(SearchPageHtml(page, service->server.Host()));
        service->server.Route("/m", shape);
    }

    // True once the controller is idle, false if 30 seconds pass first.
    bool WaitIdle() {
        return QTest::qWaitFor([&] { return !part->Searching(); }, 30000);
    }
    QString Cell(int row, int column) const { return found->index(row, column).data().toString(); }

private slots:
    void init() {
        service = std::make_unique<ServiceStandIn>();
        window = std::make_unique<QWidget>();
        edt = new QLineEdit(window.get());
        btn = new QPushButton(window.get());
        lvSearch = new QTreeView(window.get());
        lvTop = new QTreeView(window.get());
        lvTop->setSelectionMode(QAbstractItemView::ExtendedSelection);
        chart = new SongListModel(SongListModel::Kind::Chart, window.get());
        lvTop->setModel(chart);
        nb1 = new QStackedWidget(window.get());
        nb1->addWidget(new QWidget);
        nb1->addWidget(new QWidget);
        statuses.clear();
        messages.clear();
        typeItem = 0;
        // Records each dialog's text and answers at once, so no box holds up the test.
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            messages << r.text;
            return Dialogs::Answer{true, {}, {}, {}};
        });
        found = new SongListModel(SongListModel::Kind::Search, window.get());
        part = new SearchController(found, window.get());
        connect(part, &SearchController::statusChanged, this, [this](const QString& s) { statuses << s; });
        view = new TSearchPart({edt, btn, lvSearch, lvTop, nb1}, part, window.get());
        // The view only asks; this connection starts the search with the test's current format
        // item.
        connect(view, &TSearchPart::searchRequested, part, [this](const QString& k) { part->Start(k, typeItem); });
    }

    void cleanup() {
        // Waits for any running search before the window and service are destroyed.
        QVERIFY(WaitIdle());
        // Clears the responder installed in init, so it records nothing more into this test's
        // list.
        Dialogs::SetResponder({});
        window.reset();
        service.reset();
    }

    void searchFillsTheListWithCleanedRows() {
        ServeRows(rows);
        // Blanks around the keyword are trimmed, so the query carries word=Blue%20Moon.
        edt->setText("  Blue Moon ");
        view->btn_searchClick();
        // The button stays disabled for as long as the search runs.
        QVERIFY(!btn->isEnabled());
        QCOMPARE(statuses.value(0), QStringLiteral("正在搜索，请稍候..."));
        QVERIFY(WaitIdle());

        QVERIFY(btn->isEnabled());
        QCOMPARE(lvSearch->model()->rowCount(), 3);
        // Seven columns: title, singer, album, type, size, speed class and reference address, with
        // the texts cleaned as in the parse tests.
        QCOMPARE(RowTexts(lvSearch->model(), 0), (QStringList{"Blue Moon", "A_Singer", "Best & More", "mp3", "3.25 M",
                                                              "快", "http://ref.example/song?id=1&ct=134217728"}));
        QCOMPARE(lvSearch->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("引用地址"));
        QCOMPARE(Cell(1, 0), QStringLiteral("第二首"));
        QCOMPARE(Cell(1, 4), QStringLiteral("未知"));
        QCOMPARE(Cell(1, 5), QStringLiteral("中"));
        QCOMPARE(Cell(2, 5), QStringLiteral("慢"));
        // A finished search switches nb1 to its second page.
        QCOMPARE(nb1->currentIndex(), 1);
        QCOMPARE(statuses, (QStringList{"正在搜索，请稍候...", "找到 3 首歌曲。"}));
        // Searching writes no rules file to the folder, and exactly one request reached the
        // server.
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
        QCOMPARE(service->server.Requests().size(), size_t(1));
        QVERIFY(service->server.Requests()[0].query.find("word=Blue%20Moon&lm=0") != std::string::npos);
    }

    void formatItemsAndKeywordReachTheService() {
        ServeRows({rows[2]});
        // Maps each format item to the lm filter expected at the end of the query; item -1 leaves
        // nothing after the final ampersand.
        const std::pair<int, std::string> formats[] = {{1, "lm=2"}, {2, "lm=1"}, {3, "lm=6"}, {0, "lm=0"}, {-1, ""}};
        edt->setText(QStringLiteral("周杰伦 晴天"));
        for (const auto& [item, filter] : formats) {
            typeItem = item;
            // Enter in the edit starts the search as the button does.
            QTest::keyClick(edt, Qt::Key_Return);
            QVERIFY(WaitIdle());
            const std::string query = service->server.Requests().back().query;
            // The keyword goes out as its GB18030 bytes, each percent-encoded, with the blank as
            // %20.
            const std::string word = "word=" + PercentBytes(Utf8ToGb18030("周杰伦 晴天")) + "&" + filter;
            // An ends-with check; whatever the query holds before word= is not compared.
            QVERIFY2(query.size() >= word.size() && query.compare(query.size() - word.size(), word.size(), word) == 0,
                     query.c_str());
            QCOMPARE(found->rowCount(), 1);
        }
    }

    void emptyKeywordIsRefused() {
        // Blanks and a tab alone count as empty.
        edt->setText(" \t ");
        view->btn_searchClick();
        QCOMPARE(messages, QStringList{QStringLiteral("关键字不能为空。")});
        // Enter closes the box on its way down; its release alone must not ask again.
        QTest::keyRelease(edt, Qt::Key_Return);
        QCOMPARE(messages.size(), 1);
        // Enter on the keypad also starts a search, so it brings up a second message.
        QTest::keyClick(edt, Qt::Key_Enter);
        QCOMPARE(messages.size(), 2);
        QVERIFY(btn->isEnabled());
        QVERIFY(!part->Searching());
        // No request is sent for an empty keyword.
        QVERIFY(service->server.Requests().empty());
    }

    void searchWhileOneRunsIsRefusedAndTheOldListIsEmptied() {
        ServeRows(rows);
        edt->setText("first");
        view->btn_searchClick();
        QVERIFY(WaitIdle());
        QCOMPARE(found->rowCount(), 3);

        // Delivered in 200-byte pieces 300 ms apart, so the second search is still running when
        // the extra click and Return arrive.
        FixtureResponse slow;
        slow.chunkSize = 200;
        slow.chunkDelayMs = 300;
        ServeRows({rows[1]}, slow);
        edt->setText("second");
        view->btn_searchClick();
        QCOMPARE(found->rowCount(), 0);  // no row of the last search shows meanwhile
        // The click and the Return below are both refused while searching, so the server sees only
        // two requests in total.
        view->btn_searchClick();
        QTest::keyClick(edt, Qt::Key_Return);
        QVERIFY(part->Searching());
        QVERIFY(WaitIdle());
        QCOMPARE(service->server.Requests().size(), size_t(2));
        QCOMPARE(found->rowCount(), 1);
        QCOMPARE(Cell(0, 0), QStringLiteral("第二首"));
    }

    // A fetch that failed and a page without rows read differently.
    void failedFetchAndEmptyPageSayWhatHappened() {
        // Points the search host at a port that refuses connections, so the fetch fails.
        DefaultHosts().search = "127.0.0.1:" + std::to_string(FixtureHttpServer::RefusedPort());
        edt->setText("nothing");
        view->btn_searchClick();
        QVERIFY(WaitIdle());
        QCOMPARE(statuses.last(), QStringLiteral("搜索失败。"));
        QCOMPARE(found->rowCount(), 0);
        QVERIFY(btn->isEnabled());

        DefaultHosts().search = service->server.Host();
        service->server.Route("/m", FixtureResponse::Text("<html><td>broken <a href=\"x\" target=\"_blank\" title=\""));
        statuses.clear();
        view->btn_searchClick();
        QVERIFY(WaitIdle());
        // A page that loads but yields no row gets its own status text, different from the failed
        // fetch.
        QCOMPARE(statuses.last(), QStringLiteral("没有找到相关歌曲。"));
        QCOMPARE(found->rowCount(), 0);
    }

    void aRulesFileOfTheUsersIsReplacedAndRemoved() {
        // A rules file whose pattern matches nothing is already in the folder. The three rows are
        // still found, and the file is gone afterwards.
        service->dir.Write("SysCon.ini", "[SearchEx]\r\nEx=nothing(matches)here\r\n");
        ServeRows(rows);
        edt->setText("x");
        view->btn_searchClick();
        QVERIFY(WaitIdle());
        QVERIFY(!std::filesystem::exists(service->dir.File("SysCon.ini")));
        QCOMPARE(found->rowCount(), 3);
    }

    void popupMenuHandlersWorkOnTheChartList() {
        TSongSInfo charted;
        // Three chart rows whose search addresses use http, file and https.
        for (const char* address : {"http://host/m?word=a", "file:///etc/passwd", "https://host/x"}) {
            TSongRow row = charted.Add();
            row->Title = "t";
            row->SearchUrl = address;
        }
        chart->SetSongs(charted);
        TSongSInfo searched;
        searched.Add()->Title = "s";
        found->SetSongs(searched);
        auto selectOnly = [&](int row) {
            lvTop->selectionModel()->select(chart->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        };
        // A6Click selects every row of the chart list and none of the search list.
        view->A6Click();
        QCOMPARE(lvTop->selectionModel()->selectedRows().size(), 3);
        QCOMPARE(lvSearch->selectionModel()->selectedRows().size(), 0);

        QMenu menu;
        QAction* separator = menu.addSeparator();
        QAction* openPage = menu.addAction("open");
        // openPage is enabled only when exactly one chart row is selected and the menu is opened
        // on the chart list.
        view->pm_downPopup(lvTop, openPage, separator);
        QVERIFY(!openPage->isEnabled());  // three rows selected
        selectOnly(0);
        view->pm_downPopup(lvSearch, openPage, separator);
        QVERIFY(!openPage->isEnabled());  // opened on the search list
        view->pm_downPopup(lvTop, openPage, separator);
        QVERIFY(openPage->isEnabled() && separator->isEnabled());

        UrlSink sink;
        // Routes the three schemes to the sink, so no address is actually opened.
        for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &sink, "open");
        // Selects each row alone in turn. Only the http and https addresses reach the sink; the
        // file address does not.
        for (int i : {0, 1, 2}) {
            selectOnly(i);
            view->U1Click();
        }
        lvTop->selectAll();
        view->U1Click();  // more than one row: nothing
        // The handlers are removed before the comparison, so a failing check leaves none
        // registered.
        for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(sink.opened, (QList<QUrl>{QUrl("http://host/m?word=a"), QUrl("https://host/x")}));
    }

    // The download command and a double click hand on the selected songs of the shown list, with
    // identities that tell a refilled list's rows from the old ones.
    void chosenSongsAreTheSelectedRowsOfTheShownList() {
        TSongSInfo charted;
        // The untitled second song gets no line, so the model's rows are one, three and four.
        for (const char* title : {"one", "", "three", "four"}) charted.Add()->Title = title;
        chart->SetSongs(charted);
        std::vector<std::pair<std::vector<SongListModel::Entry>, bool>> chosen;
        connect(view, &TSearchPart::songsChosen, this,
                [&](const std::vector<SongListModel::Entry>& songs, bool fromSearch) {
                    chosen.push_back({songs, fromSearch});
                });
        nb1->setCurrentIndex(0);
        // Rows 2 and 0 are selected in that order, yet the songs come back in list order.
        lvTop->selectionModel()->select(chart->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        lvTop->selectionModel()->select(chart->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->ChooseSelectedSongs();
        QCOMPARE(chosen.size(), size_t(1));
        QVERIFY(!chosen[0].second);
        QCOMPARE(chosen[0].first.size(), size_t(2));
        QCOMPARE(chosen[0].first[0].song, charted[0]);
        QCOMPARE(chosen[0].first[1].song, charted[3]);  // the untitled row has no line in the list
        // number is the song's place in the list counted from one, with the untitled song's place
        // included.
        QCOMPARE(chosen[0].first[1].number, 4);
        // Kept to tell this fill's rows apart from those after the refill.
        const uint64_t identity = chosen[0].first[0].identity;

        chart->SetSongs(charted);  // refilled: the same songs are new rows
        // Shown so the view lays out its rows and the mouse can reach a row's rectangle.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        lvTop->resize(400, 300);
        const QPoint at = lvTop->visualRect(chart->index(0, 1)).center();
        // The click selects row 0, so the double click hands on that song.
        QTest::mouseClick(lvTop->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(lvTop->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(chosen.size() >= 2);
        // Same song, new identity, because the refill made new rows.
        QVERIFY(chosen.back().first.front().identity != identity);
        QCOMPARE(chosen.back().first.front().song, charted[0]);

        TSongSInfo searched;
        searched.Add()->Title = "s";
        found->SetSongs(searched);
        nb1->setCurrentIndex(1);
        // With nb1 on its second page, the search list is the one read, and the flag says so.
        lvSearch->setCurrentIndex(found->index(0, 0));
        view->ChooseSelectedSongs();
        QVERIFY(chosen.back().second);
        QCOMPARE(chosen.back().first.size(), size_t(1));
        QCOMPARE(chosen.back().first[0].song, searched[0]);
    }
};

QTEST_MAIN(SearchPartTest)
#include "searchpart_qtest.moc"
