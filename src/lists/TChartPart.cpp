#include "lists/TChartPart.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <exception>
#include <filesystem>

#include "lists/ChartFetch.h"
#include "lists/ListItemRow.h"
#include "lists/TFrm_Wait.h"
#include "lists/TGetTopThread.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "service/ConfigInfo.h"
#include "service/SiteRules.h"
#include "service/WebHelpers.h"
#include "widgets/ClickLabel.h"
#include "widgets/Dialogs.h"

namespace {
std::string RulesPath() { return AppDir() + "SysCon.ini"; }

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}
}  // namespace

TChartPart::TChartPart(const TChartWidgets& widgets, TChartHooks hooks, QObject* parent)
    : QObject(parent), w_(widgets), hooks_(std::move(hooks)) {
    for (TClickLabel* label : w_.labels) {
        if (!label) continue;
        connect(label, &TClickLabel::clicked, this, [this](TClickLabel* l) { Act_GetTopExecute(l); });
    }
}

void TChartPart::SetStatus(const QString& text) const {
    if (hooks_.setStatus) hooks_.setStatus(text);
}

int TChartPart::ChartOfLabel(const QObject* sender) const {
    for (int n = 0; n < kChartCount; ++n)
        if (sender && w_.labels[static_cast<size_t>(n)] == sender) return n;
    return -1;
}

void TChartPart::LoadFromWeb(int chart, TSongSInfo& list) {
    const std::string rules = RulesPath();
    if (!FileExists(rules)) WriteBuiltInRules(rules, DefaultHosts());
    try {
        FetchChart(rules, chart, list);
    } catch (...) {
        DeletePath(rules, false);
        throw;
    }
    DeletePath(rules, false);
}

void TChartPart::Act_GetTopExecute(QObject* sender) {
    if (ChartLoading) return;
    ChartLoading = true;
    try {
        w_.lv_top->clear();
        if (const int n = ChartOfLabel(sender); n >= 0) CurrentChart = n;
        SetStatus(QStringLiteral("正在加载数据,请稍候..."));
        if (!ChartHasData(ChartLists[static_cast<size_t>(CurrentChart)])) LoadCache(CurrentChart);
        if (!ChartHasData(ChartLists[static_cast<size_t>(CurrentChart)]))
            LoadFromWeb(CurrentChart, ChartLists[static_cast<size_t>(CurrentChart)]);
        ShowChart(CurrentChart);
        w_.nb1->setCurrentIndex(0);
    } catch (const std::exception& e) {
        ChartLoading = false;
        Dialogs::ShowMessage(w_.lv_top->window(), QString::fromStdString(e.what()));
    }
}

void TChartPart::RefreshShownChart() {
    if (ChartLoading) return;
    ChartLoading = true;
    try {
        SetStatus(QStringLiteral("正在加载数据,请稍候..."));
        TSongSInfo fetched;
        LoadFromWeb(CurrentChart, fetched);
        const bool arrived = ChartHasData(fetched);
        if (arrived) {
            ChartLists[static_cast<size_t>(CurrentChart)] = std::move(fetched);
            std::error_code ec;
            std::filesystem::create_directories(ChartCacheFolder(), ec);
            try {
                SaveChartCache(ChartCachePath(CurrentChart), ChartLists[static_cast<size_t>(CurrentChart)]);
            } catch (const IniWriteError&) {
                // the rows still show; the next refresh tries the file again
            }
        }
        w_.lv_top->clear();
        ShowChart(CurrentChart);
        if (!arrived) SetStatus(QStringLiteral("刷新排行榜失败，请检查网络状态，稍后再试。"));
    } catch (const std::exception& e) {
        ChartLoading = false;
        Dialogs::ShowMessage(w_.lv_top->window(), QString::fromStdString(e.what()));
    }
}

void TChartPart::LoadCache(int chart) { LoadChartCache(ChartCachePath(chart), ChartLists[static_cast<size_t>(chart)]); }

void TChartPart::ShowChart(int chart) {
    // A copy of the row handles: the list cannot change under the loop while events run.
    const TSongSInfo list = ChartLists[static_cast<size_t>(chart)];
    if (!ChartHasData(list)) {
        SetStatus(QStringLiteral("加载数据失败，请检查网络状态，稍后再试。"));
    } else {
        QPointer<QTreeWidget> view(w_.lv_top);
        for (int i = 0; i < list.Count(); ++i) {
            const TSongSearchInfo& row = *list[i];
            if (!row.Title.empty() && view) {
                auto* item = new QTreeWidgetItem(QStringList{
                    QString::number(i + 1), QString::fromStdString(row.Title),
                    QString::fromStdString(row.Singer), QString::fromStdString(row.SearchUrl)});
                SetItemRow(item, i);
                view->addTopLevelItem(item);
            }
            QCoreApplication::processEvents();
        }
        SetStatus(QStringLiteral("加载数据完毕。"));
    }
    w_.nb1->setCurrentIndex(0);
    ChartLoading = false;
}

void TChartPart::ChartRefresh() {
    const std::string rules = RulesPath();
    if (!FileExists(rules)) WriteBuiltInRules(rules, DefaultHosts());
    if (!ChartRefreshEvent) ChartRefreshEvent = std::make_shared<AutoResetEvent>(true);
    if (w_.pbar) {
        w_.pbar->setRange(0, 10);
        w_.pbar->setValue(0);
        w_.pbar->setVisible(true);
    }
    if (!Frm_Wait) Frm_Wait = new TFrm_Wait(w_.lv_top->window());
    Frm_Wait->Arm();

    auto* worker = new TGetTopThread;
    worker->FreeOnTerminate = true;
    worker->RulesPath = rules;
    worker->ChartRefreshEvent = ChartRefreshEvent;
    worker->Charts = ChartLists;
    worker->CacheFresh = CacheIsFresh(ConfigInfo.LastTime, ConfigInfo.UpdateTime, Now());
    worker->Owner = this;
    worker->Start();

    Frm_Wait->ShowModal();

    DeletePath(rules, false);
    ChartRefreshEvent.reset();
}

void TChartPart::StepProgress() {
    if (w_.pbar) w_.pbar->setValue(w_.pbar->value() + 1);
}

void TChartPart::RefreshFinished(TChartLists charts, bool cacheSaved) {
    ChartLists = std::move(charts);
    SetStatus(QStringLiteral("完成"));
    if (w_.pbar) {
        w_.pbar->setValue(0);
        w_.pbar->setVisible(false);
    }
    // The time-based refresh needs to know when the cache was last written. It goes into the
    // settings file at once: the exit's save writes LastTime only once the stored one has aged, so
    // a time set only here would never reach the file.
    if (cacheSaved) {
        ConfigInfo.LastTime = Now();
        try {
            IniFile(AppDir() + "config.ini").WriteString("Config", "LastTime", DateTimeToText(ConfigInfo.LastTime));
        } catch (const std::exception&) {
            // An unwritable settings file is reported by the exit's save.
        }
    }
    Frm_Wait->Finish();
}

TSongRow TChartPart::RowOfItem(QTreeWidgetItem* item) const {
    if (!item || item->treeWidget() != w_.lv_top) return nullptr;
    return RowOfListItem(item, ChartLists[static_cast<size_t>(CurrentChart)]);
}
