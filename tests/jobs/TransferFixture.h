#pragma once
// The fixture of the transfer tests: test settings on a temporary save folder, a fixture server,
// a job list whose finished songs are collected as the play list, and job makers for both kinds
// of job (a search row with one address, a chart row whose candidates come from the service's pages).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JobServerPages.h"
#include "JobTestKit.h"

namespace jobtest {

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestSettings(dir.Path());
        jobs = std::make_unique<TJobList>(ConfigInfo);
        QObject::connect(jobs.get(), &TJobList::songArrived, jobs.get(),
                         [this](const QString& path) { playList.push_back(path.toStdString()); });
    }
    void TearDown() override {
        jobs.reset();
        DrainWorkers();
    }

    TJob* AddSearchJob(const std::string& address, const std::string& title = "Song") {
        std::string refusal;
        return jobs->AddJob(SearchRow(title, address), ++rowId, true, 0, refusal);
    }
    TJob* AddChartJob(const std::string& name, const std::vector<std::string>& files, int formatItem = 0) {
        std::string refusal;
        return jobs->AddJob(ChartRow(name, ServeChartSong(server, name, files)), ++rowId, false, formatItem, refusal);
    }
    // Waits for the job in `slot` to end and returns it.
    TJob* Finished(int slot, int timeoutMs = 30000) {
        EXPECT_TRUE(WaitFor([&] { return Ended(jobs->JobAt(slot)); }, timeoutMs)) << "job " << slot << " did not end";
        return jobs->JobAt(slot);
    }

    TempFolder dir;
    FixtureHttpServer server;
    std::unique_ptr<TJobList> jobs;
    std::vector<std::string> playList;
    uint64_t rowId = 0;
};

}  // namespace jobtest
