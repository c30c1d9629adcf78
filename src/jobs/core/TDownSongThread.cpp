/*
 * Downloads one job's song from one of its addresses on a worker thread, streaming the body into a
 * part file that is named only on the main thread. Execute reopens a kept part file when resuming,
 * runs the HTTP request, tags a finished file, then CloseAttempt publishes it or reports the
 * failure and posts WM_TRANSFER_DONE. Every change to the job goes through Step, which reaches the
 * job only while the list still holds this transfer in its slot. Other threads abort, skip or hold
 * the transfer under mutex_, which also guards the live client_ pointer.
 */
#include "jobs/core/TDownSongThread.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "jobs/core/JobWorkerLink.h"
#include "jobs/core/RangeAnswer.h"
#include "jobs/core/TJobList.h"
#include "jobs/core/TransferErrorText.h"
#include "jobs/core/TransferTarget.h"
#include "platform/HttpClient.h"
#include "platform/TThread.h"
#include "service/WebHelpers.h"

namespace {

// Progress and speed reach the row at most this often; every chunk still counts as a speed sample.
constexpr auto kProgressStepInterval = std::chrono::milliseconds(100);
// Counted in a row: one fast sample resets slowCount_ to zero.
constexpr int kSlowSamplesToSkip = 10;

std::string Format(const char* format, double value) {
    return QString::asprintf(format, value).toStdString();
}

// The platform thread that runs one transfer; it owns the transfer's worker share and ends itself.
class TransferRunner : public TThread {
public:
    // The runner's shared share keeps the transfer alive for as long as the thread runs.
    explicit TransferRunner(std::shared_ptr<TDownSongThread> transfer) : transfer_(std::move(transfer)) {
        FreeOnTerminate = true;
    }

protected:
    void Execute() override {
        // The thread's Synchronize becomes the transfer's way onto the main thread; the share is
        // dropped once the run ends.
        transfer_->Execute([this](const std::function<void()>& fn) { return Synchronize(fn); });
        transfer_.reset();
    }

private:
    std::shared_ptr<TDownSongThread> transfer_;
    JobWorkerCount count_;
};

}  // namespace

// Elapsed time is floored to whole seconds, at least 1. For example, 30720 bytes in 2.7 s gives
// 15360 B/s, so floor(15)+1 = 16, which is slow for a minimum of 20. A minimum of 1 or less is
// never slow.
bool IsSlowSample(int64_t received, double elapsedSeconds, int minSpeed, double* bytesPerSecond) {
    const double elapsed = std::max(1.0, std::floor(elapsedSeconds));
    const double speed = static_cast<double>(received) / elapsed;
    if (bytesPerSecond) *bytesPerSecond = speed;
    return std::floor(speed / 1024) + 1 < minSpeed;
}

// expectedSize_ is the entry's known size only when a part file is continued; 0 means unknown.
TDownSongThread::TDownSongThread(Setup setup)
    : entry_(std::move(setup.Entry)),
      addressIndex_(setup.AddressIndex),
      slot_(setup.Slot),
      config_(std::move(setup.Config)),
      link_(std::move(setup.MainWindow)),
      songType_(entry_->Type),
      tags_{entry_->Title, entry_->Singer, entry_->Album},
      resumePart_(std::move(setup.ResumePart)),
      expectedSize_(resumePart_.empty() ? 0 : entry_->FileSize) {
    // An index outside the addresses leaves url_ empty.
    if (addressIndex_ >= 0 && addressIndex_ < static_cast<int>(entry_->Addresses.size()))
        url_ = entry_->Addresses[static_cast<size_t>(addressIndex_)];
    // A target error is kept rather than thrown; Execute reports it and skips the request.
    const TransferTarget target = ChooseTargetFile(entry_->LocalPath, url_, entry_->Title, songType_, config_);
    filePath_ = target.path;
    targetError_ = target.error;
    if (!filePath_.empty()) entry_->LocalPath = filePath_;
}

TDownSongThread::~TDownSongThread() = default;

// The transfer must already be owned by a shared_ptr; the runner frees itself when it ends.
void TDownSongThread::Start() {
    (new TransferRunner(shared_from_this()))->Start();
}

// abortWanted_ is set under the lock, so an abort that arrives before the client exists is applied
// by RunRequest once it creates one.
void TDownSongThread::AbortRequest(bool markStopped) {
    if (markStopped) stopRequested_ = true;
    std::lock_guard lock(mutex_);
    abortWanted_ = true;
    if (client_) client_->Abort();
}

// The first skip reason is kept and later ones are ignored; the request is aborted without marking
// the job stopped.
void TDownSongThread::SkipAddress(const std::string& reason) {
    if (Terminated()) return;
    {
        std::lock_guard lock(mutex_);
        if (skipRequested_) return;  // the first reason stands
        skipText_ = reason.empty() ? "跳过当前下载地址。" : reason + "，跳过当前下载地址。";
        skipRequested_ = true;
    }
    AbortRequest(false);
}

std::string TDownSongThread::TakeSkipText() {
    std::lock_guard lock(mutex_);
    return skipText_;
}

// Time spent on hold is summed into heldNanos_ so speed samples leave it out; a repeated value is
// ignored so holdSince_ is not reset.
void TDownSongThread::SetHold(bool hold) {
    std::lock_guard lock(mutex_);
    if (hold == hold_) return;
    hold_ = hold;
    if (hold)
        holdSince_ = Clock::now();
    else
        heldNanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - holdSince_).count();
    if (client_) client_->SetHold(hold);
}

bool TDownSongThread::Held() const {
    std::lock_guard lock(mutex_);
    return hold_;
}

// Checked both before queueing and on the main thread. fn is silently dropped when the list is
// gone or its slot now holds another transfer.
void TDownSongThread::Step(const std::function<void(TJob&)>& fn) {
    if (Terminated()) return;
    synchronize_([&] {
        if (Terminated()) return;
        TJobList* list = link_->List();
        TJob* job = list ? list->JobAt(slot_) : nullptr;
        if (job && job->Transfer.get() == this) fn(*job);
    });
}

// The steps run in this order: resume, request, tags, then naming. A failed part file goes before
// the job hears of the failure.
void TDownSongThread::Execute(const SyncFn& synchronize) {
    if (Terminated()) return;
    synchronize_ = synchronize;
    if (!targetError_.empty()) {
        errorText_ = targetError_;
    } else {
        if (!resumePart_.empty()) OpenResumePart();
        RunRequest();
    }
    if (succeeded_) AddSongTags();         // before the song has a name, so no player sees it half-tagged
    if (!succeeded_) partFile_.Discard();  // before the job hears of the failure
    if (!Terminated()) CloseAttempt();
    partFile_.Discard();  // not saved after all: skipped at the last moment, or the job is gone
}

void TDownSongThread::AddSongTags() {
    const std::optional<SongFormat> format = SongFormatOfName(filePath_);
    if (!format || Terminated()) return;
    // A song that cannot be tagged is still the song: it is saved as it came.
    const std::string error = AddMissingSongTags(partFile_.PartPath(), *format, tags_);
    if (!error.empty()) Step([&](TJob& job) { job.AddLog("写入标签失败：" + error, jiInfo); });
}

// closed tells whether the job was still reachable; when it was not, nothing is posted.
void TDownSongThread::CloseAttempt() {
    bool closed = false;
    Step([&](TJob& job) {
        ClosingStepDone = true;
        closed = true;
        // A skip that lands after the body finished still turns the result into a failure with the
        // skip text.
        if (skipRequested_) {
            succeeded_ = false;
            errorText_ = TakeSkipText();
        }
        // Named here, on the main thread, so a song is saved only while its job still wants it.
        std::string savedAs;
        if (succeeded_) {
            errorText_ = partFile_.Publish(&savedAs);
            succeeded_ = errorText_.empty();
        }
        if (succeeded_) {
            if (savedAs != filePath_) job.AddLog("文件已存在，歌曲保存为：" + savedAs, jiInfo);
            job.Entry->LocalPath = savedAs;
            job.WroteSongFile = true;
            job.SetRowText(jcFile, savedAs);
            // Shows the last speed sample if ShowProgressTexts has not yet shown it.
            if (progressPending_) job.SetRowText(jcSpeed, SpeedText(speed_));
            job.State = jsCompleted;
            job.AddLog("下载完成。", jiClock);
            job.SetRowText(jcProgress, "100%");
        } else {
            job.AddLog(errorText_, jiError);
            job.State = jsFailed;
            job.SetRowText(jcProgress, "0%");
            job.SetRowText(jcSpeed, SpeedText(0));
        }
    });
    if (closed && !Terminated()) link_->Post(WM_TRANSFER_DONE, slot_, 0);
}

void TDownSongThread::RunRequest() {
    HttpClient client;
    client.onRedirect = [this](const std::string& location) {
        location_ = location;
        Step([&](TJob& job) {
            job.AddLog("下载地址重定向到：" + location, jiInfo);
            job.SetRowText(jcAddress, location);
        });
    };
    client.onDocBegin = [this](int status, const std::string&, long long length) { DocBegin(status, length); };
    client.onContentRange = [this](const std::string& value) { contentRange_ = value; };
    // Returning false ends the request, both when DropAnswerToRange asked to start over and when
    // DocData refuses the chunk.
    client.onData = [this](const char* data, size_t size) { return !startOver_ && DocData(data, size); };

    HttpRequest request;
    request.url = url_;
    request.agent = HttpRequest::Agent::Ics;
    request.http10 = true;
    request.rangeFromZero = true;  // the start offset is 0 unless a part file is continued
    request.resumeFrom = resumeFrom_;
    request.maxRedirects = 5;
    {
        std::lock_guard lock(mutex_);
        // client_ is published under the lock so AbortRequest and SetHold from other threads reach
        // it; a hold asked for earlier is applied here.
        client_ = &client;
        if (abortWanted_) client.Abort();
        if (hold_) client.SetHold(true);
    }
    HttpResult result = client.Perform(request);
    // Exactly one retry from byte 0, after a range answer that did not continue the part file.
    // There is no retry if the job stopped, was skipped, or a write failed.
    if (startOver_ && !Terminated() && !skipRequested_ && writeError_.empty()) {
        startOver_ = false;
        request.resumeFrom = 0;
        result = client.Perform(request);
    }
    {
        std::lock_guard lock(mutex_);
        // Cleared before the client leaves scope, so no other thread calls it once it is gone.
        client_ = nullptr;
    }

    const int status = result.status;
    // A write error takes precedence, then a transport failure, then the status. 401, 407 and any
    // other non-success status below 400 give the unknown-reason text.
    if (!writeError_.empty()) {
        errorText_ = writeError_;
    } else if (!result.transportOk) {
        errorText_ = "下载失败，错误信息：(" + std::to_string(status) + ")" + TransferErrorText(result.error);
    } else if (status == 200 || status == 206) {
        succeeded_ = !skipRequested_;
        if (succeeded_) {
            errorText_ = partFile_.Finish();
            succeeded_ = errorText_.empty();
        }
    } else if (status >= 400 && status != 401 && status != 407) {
        errorText_ = "下载失败，错误信息：(" + std::to_string(status) + ")" + result.reason;
    } else {
        errorText_ = "下载失败，原因未知。";
    }
}

// If the part file cannot be reopened, the download starts fresh and DocBegin creates a new part
// file.
void TDownSongThread::OpenResumePart() {
    long long size = 0;
    if (!partFile_.Reopen(filePath_, resumePart_, &size).empty()) {
        Step([](TJob& job) { job.AddLog("上次下载的数据已不存在，重新下载", jiInfo); });
        return;
    }
    // With a known size of 5000, a part of 1 to 4999 bytes resumes; 0 or 5000 and more is emptied
    // and downloaded again. With an unknown size, any non-empty part resumes.
    if (size > 0 && (expectedSize_ <= 0 || size < expectedSize_)) {
        resumeFrom_ = size;
        return;
    }
    if (size > 0) Step([](TJob& job) { job.AddLog("上次下载的数据与歌曲大小不符，重新下载", jiInfo); });
    writeError_ = partFile_.Truncate();
}

// Returns true when this response must be dropped and the song requested again from byte 0. A
// matching 206 continues the part file. Other error statuses are left for RunRequest to report.
bool TDownSongThread::DropAnswerToRange(int status) {
    const long long total = ContinuedTotal(resumeFrom_, expectedSize_, status, contentRange_);
    if (total > 0) {
        docSize_ = total;
        position_ = resumeFrom_;
        return false;
    }
    if (status != 200 && status != 206 && status != 416) return false;  // an error, not an answer to the range
    resumeFrom_ = 0;
    // After a 200, docSize_ stays 0 so DocBegin takes the announced length, and writing starts at
    // byte 0 of the emptied file.
    startOver_ = status != 200;  // a 200 brings the whole song already
    writeError_ = partFile_.Truncate();
    Step([](TJob& job) { job.AddLog("服务器不支持断点续传，重新下载", jiInfo); });
    return startOver_;
}

void TDownSongThread::DocBegin(int status, long long length) {
    if (resumeFrom_ > 0 && !Terminated() && DropAnswerToRange(status)) return;
    // Cleared so a retried response is judged only by its own header.
    contentRange_.clear();
    if (Terminated() || (status != 200 && status != 206)) return;  // an error page is no document
    docBegan_ = true;
    docBeginTime_ = Clock::now();
    // Hold time before the body began is not subtracted from the active time.
    heldAtDocBegin_ = heldNanos_;
    // A negative announced length becomes -1, which the unknown-size check below skips.
    if (docSize_ == 0) docSize_ = std::max<long long>(length, -1);
    if (IsBelowMinSize(config_, songType_, docSize_)) {
        SkipAddress("歌曲文件小于定义值。");
    } else if (docSize_ <= 0) {
        SkipAddress("未获取到文件大小");
    } else if (docSize_ > kMaxSongBytes) {
        SkipAddress(Format("歌曲文件大于上限（%.0f MB）", (kMaxSongBytes + 1) / 1024.0 / 1024.0));
    } else {
        // A reopened or emptied part file is reused; a new one is made only when none is open.
        if (partFile_.Path().empty()) writeError_ = partFile_.Create(filePath_);
        if (!writeError_.empty()) return;  // the first chunk ends the request with it
        const std::string sizeText = Format("%.2f MB", docSize_ / 1024.0 / 1024.0);
        Step([&](TJob& job) {
            job.SetRowText(jcFile, filePath_);
            job.SetRowText(jcAddress, location_.empty() ? url_ : location_);  // the row keeps a redirect's address
            job.SetRowText(jcSize, sizeText);
            job.Entry->FileSize = static_cast<int32_t>(docSize_);
            // The job keeps the part path, and FileSize above, so they can be stored for the next
            // start.
            job.PartPath = partFile_.Path();
            job.AddLog("开始从 " + url_ + " 下载...", jiInfo);
            if (position_ > 0) job.AddLog("从第 " + std::to_string(position_) + " 字节继续下载", jiInfo);
        });
    }
}

bool TDownSongThread::DocData(const char* data, size_t size) {
    // Returning false stops the request.
    if (Terminated() || skipRequested_ || !writeError_.empty()) return false;
    // Returning true consumes an error body so the request finishes and its status is reported.
    if (!docBegan_) return true;  // the body of an error response is nobody's business
    lastDataTime_ = Clock::now();
    // Bytes past the announced length are not the song's: they are dropped, and the transfer
    // still ends as complete.
    const auto kept = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), docSize_ - position_));
    writeError_ = partFile_.Append(data, kept);
    if (!writeError_.empty()) return false;
    position_ += static_cast<int64_t>(kept);
    received_ += static_cast<int32_t>(kept);

    // One sample per chunk; the row shows the latest one, formatted only when shown.
    const auto active = lastDataTime_ - docBeginTime_ - std::chrono::nanoseconds(heldNanos_ - heldAtDocBegin_);
    const bool slow = IsSlowSample(received_, std::chrono::duration<double>(active).count(), config_.MinSpeed, &speed_);
    slowCount_ = slow ? slowCount_ + 1 : 0;
    progressPending_ = true;

    // After 10 slow samples in a row, the row is updated, a note is logged, and the address is
    // skipped.
    if (slowCount_ >= kSlowSamplesToSkip) {
        Step([&](TJob& job) {
            ShowProgressTexts(job);
            job.AddLog("下载速度低于定义的最小速度", jiInfo);
        });
        SkipAddress(QString::asprintf("下载速度连续 %d  次低于定义的最小速度", kSlowSamplesToSkip).toStdString());
        return false;
    }
    // Limits row updates to one every 100 ms.
    if (lastDataTime_ - lastShownTime_ >= kProgressStepInterval) {
        lastShownTime_ = lastDataTime_;
        Step([&](TJob& job) { ShowProgressTexts(job); });
    }
    return true;
}

// Converts bytes per second to KB/s with one decimal; for example, 15360 gives "15.0 KB/s".
std::string SpeedText(double bytesPerSecond) {
    return Format("%.1f KB/s", bytesPerSecond / 1024);
}

// Called only after DocBegin accepted a size above zero, so the division is by a positive size;
// for example, 2500 of 5000 shows "50.0 %".
void TDownSongThread::ShowProgressTexts(TJob& job) {
    job.SetRowText(jcProgress,
                   Format("%.1f", static_cast<double>(position_) / static_cast<double>(docSize_) * 100) + " %");
    // A paused job shows no speed; a step already on its way when the pause came must not bring it back.
    if (job.State != jsPaused) job.SetRowText(jcSpeed, SpeedText(speed_));
    // Cleared so CloseAttempt does not write the same speed again.
    progressPending_ = false;
}
