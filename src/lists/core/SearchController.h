#pragma once
// The keyword search without widgets: checks the keyword; on a worker it reads the search-row
// pattern from the rules file, fetches and parses the result page; then it fills the result model
// in one reset. One search at a time;
// a start while one runs is refused. Statuses, in order: "正在搜索，请稍候...", then "找到 N 首歌曲。",
// "没有找到相关歌曲。" or "搜索失败。".
#include <QObject>
#include <QString>
#include <string>

#include "lists/core/SongListModel.h"

class SearchController : public QObject {
    Q_OBJECT
public:
    // results: the model lv_Search shows; it outlives this controller.
    explicit SearchController(SongListModel* results, QObject* parent = nullptr);

    bool Searching() const { return searching_; }
    SongListModel* Results() const { return results_; }

    // keyword as typed; typeItem: the rg_type item, -1 for none.
    void Start(const QString& keyword, int typeItem);

signals:
    void statusChanged(const QString& text);
    void messageRequested(const QString& text);  // a message box on the window
    void searchingChanged(bool searching);
    void resultsShown();  // the result page comes to the front

private:
    struct Outcome {
        std::string error;    // the rules file could not be written
        std::string pattern;  // empty: the rules hold no search-row pattern
        TSongSInfo rows;
        bool pageArrived = false;
    };
    void Finish(const Outcome& outcome);
    void End();

    SongListModel* results_;
    bool searching_ = false;
};
