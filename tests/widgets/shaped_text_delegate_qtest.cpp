// The delegate that keeps shaped cell texts must paint every cell exactly as the style's own
// delegate does, and give the same size hints: the same pixels for plain, Chinese, elided and empty
// texts, with and without a picture, selected, current, after texts and widths change and after the
// font changes.
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

#include "widgets/ShapedTextDelegate.h"

namespace {

const QStringList kTexts = {
    "plain", "周杰伦 - 稻香", "一首名字很长很长很长很长很长的歌曲，要被省略号截断 (Live Version 2008)",
    "",      "157.5 KB/s",    "http://127.0.0.1:8686/mirror/good/一首歌.mp3?x=1&y=2",
    "67%",
};

// A tree view that shows the option it gives its delegate.
struct TreeView : QTreeView {
    QStyleOptionViewItem Option() const {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
};

// A view of a few rows whose cells hold the texts, a picture in column 0 of every other row,
// painted by either delegate in turn.
struct View {
    QStandardItemModel model{static_cast<int>(kTexts.size()), 4};
    TreeView view;
    QStyledItemDelegate stock;
    ShapedTextDelegate shaped;
    View() {
        QPixmap picture(16, 16);
        picture.fill(Qt::darkGreen);
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column) {
                auto* item = new QStandardItem(kTexts[(row + column) % kTexts.size()]);
                if (column == 0 && row % 2 == 0) item->setIcon(QIcon(picture));
                model.setItem(row, column, item);
            }
        view.setModel(&model);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(640, 260);
        SetColumnWidths(150);
    }
    void SetColumnWidths(int width) {
        for (int column = 0; column < model.columnCount(); ++column) view.setColumnWidth(column, width);
    }
    QImage PaintedBy(QAbstractItemDelegate& delegate) {
        view.setItemDelegate(&delegate);
        return view.viewport()->grab().toImage();
    }
    // Every cell's size hint from the delegate, as the view asks for it.
    QList<QSize> SizesBy(QAbstractItemDelegate& delegate) const {
        const QStyleOptionViewItem option = view.Option();
        QList<QSize> sizes;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                sizes << delegate.sizeHint(option, model.index(row, column));
        return sizes;
    }
};

}  // namespace

class ShapedTextDelegateTest : public QObject {
    Q_OBJECT
private slots:
    void paintsWhatTheStyleDelegatePaints_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("as made") << "";
        QTest::newRow("rows selected, one current") << "select";
        QTest::newRow("narrow columns elide more") << "narrow";
        QTest::newRow("wide columns elide nothing") << "wide";
        QTest::newRow("texts changed") << "texts";
        QTest::newRow("bigger bold font") << "font";
    }
    void paintsWhatTheStyleDelegatePaints() {
        QFETCH(QString, change);
        View v;
        v.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        QCOMPARE(v.PaintedBy(v.shaped), v.PaintedBy(v.stock));  // also fills the caches before the change
        QCOMPARE(v.SizesBy(v.shaped), v.SizesBy(v.stock));

        if (change == "select") {
            v.view.setFocus();
            v.view.setCurrentIndex(v.model.index(2, 1));
            v.view.selectionModel()->select(v.model.index(4, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        } else if (change == "narrow") {
            v.SetColumnWidths(61);
        } else if (change == "wide") {
            v.SetColumnWidths(420);
        } else if (change == "texts") {
            v.model.item(1, 1)->setText("100%");
            v.model.item(2, 2)->setText(kTexts[2] + kTexts[1]);
            v.model.item(3, 0)->setText(kTexts[1]);
        } else if (change == "font") {
            QFont font = v.view.font();
            font.setPointSize(font.pointSize() + 4);
            font.setBold(true);
            v.view.setFont(font);
        }
        QCOMPARE(v.PaintedBy(v.shaped), v.PaintedBy(v.stock));
        QCOMPARE(v.SizesBy(v.shaped), v.SizesBy(v.stock));
    }
};

QTEST_MAIN(ShapedTextDelegateTest)
#include "shaped_text_delegate_qtest.moc"
