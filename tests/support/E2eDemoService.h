#pragma once
// The demo music service as a child process for whole-program tests: on a free port, over a
// catalogue folder that outlives the run (made once, about 45 s, under a lock so two test programs
// never make it at the same time), with its request log kept for counting what the program asked.
#include <QProcess>
#include <QStringList>
#include <string>

class E2eDemoService {
public:
    // The catalogue folder shared by the whole-program tests of one build.
    static std::string SharedCatalogue();

    // Starts the service and waits for it to serve (first run: while it makes the catalogue).
    // extraArgs go to the service (e.g. "--mirror", "good=slow:4"). Empty on success, else why not.
    QString Start(const QStringList& extraArgs = {});
    void Stop();
    ~E2eDemoService() { Stop(); }

    const std::string& Host() const { return host_; }  // "127.0.0.1:PORT"
    std::string Url(const std::string& path) const { return "http://" + host_ + path; }

    // Every request line logged so far ("GET /target HTTP/1.0 -> 200"), in order. The service logs
    // a request once it has been answered.
    QStringList RequestLog();
    int CountRequests(const QString& targetPart);

    // GET /control/mirror?name=NAME&mode=MODE; true when the service took it.
    bool SetMirror(const std::string& name, const std::string& mode);

private:
    QProcess process_;
    std::string host_;
    QStringList log_;
    QByteArray pending_;
};
