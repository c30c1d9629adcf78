#include "lists/core/TGetTopThread.h"

#include "lists/core/ChartFetch.h"

namespace {
const char* const kProgressTexts[kChartCount] = {
    " 歌曲TOP500...", " 新歌TOP100...", " 校园歌曲...", " 民歌精选...", " 经典老歌...",
    " 电影金曲...",   " 相声小品...",   " 热门DJ...",   " 摇滚音乐...", " 热门Flash...",
};

void ReportStatus(QPromise<RefreshReport>& promise, const QString& text) {
    promise.addResult(RefreshReport{RefreshReport::Kind::Status, text, {}, false});
}
}  // namespace

void TGetTopThread::FetchPhase(QPromise<RefreshReport>& promise) {
    for (int n = 0; n < kChartCount; ++n) LoadChartCache(ChartCachePath(n), Charts[static_cast<size_t>(n)]);
    for (int n = 0; n < kChartCount; ++n) {
        ReportStatus(promise, QString::fromUtf8(kProgressTexts[n]));
        TSongSInfo& list = Charts[static_cast<size_t>(n)];
        // A stale cache is fetched anew, chart by chart; a chart whose fetch fails keeps what the
        // cache had.
        if (!CacheFresh || !ChartHasData(list)) {
            TSongSInfo fetched;
            try {
                FetchChart(RulesPath, n, fetched);
            } catch (...) {
                // a broken pattern in the rules file costs this chart only
            }
            if (ChartHasData(fetched)) {
                list = std::move(fetched);
                Fetched[static_cast<size_t>(n)] = true;
            }
        }
        promise.addResult(RefreshReport{RefreshReport::Kind::Step, {}, {}, false});
    }
}

int TGetTopThread::SavePhase(QPromise<RefreshReport>& promise) {
    ReportStatus(promise, QStringLiteral("正在保存数据"));
    ReportStatus(promise, QStringLiteral("正在保存排行榜缓存，请稍候..."));
    const int written = SaveChartCaches(Charts, Fetched);
    if (written >= 0) ReportStatus(promise, QString());
    return written;
}

void TGetTopThread::Execute(QPromise<RefreshReport>& promise) {
    int written = -1;
    try {
        ChartRefreshEvent->Wait();
        FetchPhase(promise);
        ChartRefreshEvent->Set();
        ChartRefreshEvent->Wait();
        written = SavePhase(promise);
    } catch (...) {
        // whatever went wrong, the refresh ends and the wait window comes down
    }
    promise.addResult(RefreshReport{RefreshReport::Kind::Done, {}, std::move(Charts), written > 0});
}
