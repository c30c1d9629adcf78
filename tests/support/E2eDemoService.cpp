/*
 * Starts, stops and queries a demo service process for end-to-end tests. Start runs the built
 * binary on a port the service picks, pointing it at a shared catalogue path, while holding an
 * exclusive file lock so that only one service at a time makes the catalogue. It then waits for
 * the first line on standard output and takes the host from the address in it; SetMirror sends its
 * control request through Url. The service writes its request log to standard error; RequestLog
 * keeps any partial line between calls and gathers the lines holding " -> ", so CountRequests
 * counts over everything seen since start.
 */
#include "support/E2eDemoService.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/HttpClient.h"

namespace {
const char* const kBinary = VORLO_BINARY_DIR "/tools/demo-service/vorlo-demo-service";

// Holds an exclusive lock on a file for its lifetime; the services it starts do not inherit it,
// so one left running by a test that died cannot keep every later test waiting.
class FileLock {
public:
    // O_CLOEXEC keeps the descriptor out of the started service, as the class comment relies on,
    // and flock blocks until any other holder lets go. If open fails, fd_ stays negative and
    // nothing is locked or closed.
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    // Closing the descriptor releases the lock.
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};
}  // namespace

std::string E2eDemoService::SharedCatalogue() {
    const QByteArray bin = qgetenv("VORLO_TEST_BIN");
    // VORLO_TEST_BIN, when set, replaces the build folder as the catalogue's home.
    return (bin.isEmpty() ? std::string(VORLO_BINARY_DIR) : bin.toStdString()) + "/demo-catalogue";
}

QString E2eDemoService::Start(const QStringList& extraArgs) {
    if (!QFileInfo::exists(kBinary)) return "the demo service is not built";
    const std::string catalogue = SharedCatalogue();
    // Only one service makes the catalogue; the others wait here and then find it made.
    FileLock lock(catalogue + ".lock");
    // With port 0 the service picks a free port and reports it in its first output line.
    process_.start(kBinary, QStringList{"--port", "0", "--catalogue", QString::fromStdString(catalogue)} + extraArgs);
    if (!process_.waitForStarted(30000)) return "the demo service did not start";
    // The deadline is 600000 ms, ten minutes; each wait lasts at most one second, so a service
    // that exits is noticed and its error output returned.
    QDeadlineTimer deadline(600000);
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return "the demo service did not come up: " + QString::fromUtf8(process_.readAllStandardError());
        process_.waitForReadyRead(1000);
    }
    const QString ready = QString::fromUtf8(process_.readLine());
    const qsizetype at = ready.indexOf("http://");
    if (at < 0) return "unexpected first line: " + ready;
    host_ = ready.mid(at + 7).section('/', 0, 0).toStdString();
    return {};
}

void E2eDemoService::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // terminate asks the service to end; if it has not ended after 20 s it is killed, and up to 5
    // s more are given for it to finish.
    if (!process_.waitForFinished(20000)) process_.kill();
    process_.waitForFinished(5000);
}

QStringList E2eDemoService::RequestLog() {
    pending_ += process_.readAllStandardError();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end));
        // A line without its newline yet stays in pending_ until a later call brings the rest.
        pending_.remove(0, end + 1);
        if (line.contains(" -> ")) log_ << line;
    }
    return log_;
}

int E2eDemoService::CountRequests(const QString& targetPart) {
    int n = 0;
    for (const QString& line : RequestLog())
        if (line.contains(targetPart)) ++n;
    return n;
}

bool E2eDemoService::SetMirror(const std::string& name, const std::string& mode) {
    HttpRequest request;
    request.url = Url("/control/mirror?name=" + name + "&mode=" + mode);
    HttpClient client;
    const HttpResult result = client.Perform(request);
    // Success means both that the request got through and that the service answered with status
    // 200.
    return result.transportOk && result.status == 200;
}
