/*
 * Runs the start-up chart refresh on a worker thread in two phases, split by an auto-reset event,
 * and reports status and progress through Synchronize. The fetch phase loads every chart's cache,
 * then fetches each chart that is stale or empty. The save phase writes the caches of charts
 * fetched anew. At the end the lists, and whether any file was written, go to the owner.
 */
#include "lists/TGetTopThread.h"

#include "lists/ChartFetch.h"
#include "lists/TChartPart.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"

namespace {
const char* const kProgressTexts[kChartCount] = {
    " 歌曲TOP500...", " 新歌TOP100...", " 校园歌曲...", " 民歌精选...", " 经典老歌...",
    " 电影金曲...",   " 相声小品...",   " 热门DJ...",   " 摇滚音乐...", " 热门Flash...",
};
}

void TGetTopThread::FetchPhase() {
    // All caches load before any fetch, so a chart whose fetch fails still has its cached rows.
    for (int n = 0; n < kChartCount; ++n) LoadChartCache(ChartCachePath(n), Charts[static_cast<size_t>(n)]);
    for (int n = 0; n < kChartCount; ++n) {
        Synchronize([this, n] {
            if (Owner) Owner->SetStatus(QString::fromUtf8(kProgressTexts[n]));
        });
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
        Synchronize([this] {
            if (Owner) Owner->StepProgress();
        });
    }
}

int TGetTopThread::SavePhase() {
    Synchronize([this] {
        if (Owner) {
            Owner->SetStatus(QStringLiteral("正在保存数据"));
            Owner->SetStatus(QStringLiteral("正在保存排行榜缓存，请稍候..."));
        }
    });
    const int written = SaveChartCaches(Charts, Fetched);
    if (written >= 0)
        Synchronize([this] {
            if (Owner) Owner->SetStatus(QString());
        });
    return written;
}

void TGetTopThread::Execute() {
    int written = -1;
    try {
        ChartRefreshEvent->Wait();
        FetchPhase();
        // With no other thread waiting, this Set lets the next Wait through at once. A thread
        // already waiting takes the signal first, and this one then waits for a later Set.
        ChartRefreshEvent->Set();
        ChartRefreshEvent->Wait();
        written = SavePhase();
    } catch (...) {
        // whatever went wrong, the wait window must come down
    }
    Synchronize([this, written] {
        // Owner is a QPointer, so a destroyed part is skipped. Only a count above zero counts as
        // saved; -1 and an exception read the same as nothing written.
        if (Owner) Owner->RefreshFinished(std::move(Charts), written > 0);
    });
}
