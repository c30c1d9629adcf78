#include "jobs/core/TransferErrorText.h"

#include <QString>
#include <initializer_list>

namespace {

struct Cause {
    const char* text;
    std::initializer_list<const char*> phrases;  // any one of them, case ignored
};

// Checked in order: a refused connection's text also says "Failed to connect", a timed-out
// connect says both, so the more telling cause comes first.
const Cause kCauses[] = {
    {"连接超时", {"timed out", "timeout"}},
    {"连接被拒绝", {"connection refused", "couldn't connect to server"}},
    {"找不到服务器", {"could not resolve host", "couldn't resolve host"}},
    {"连接提前关闭", {"transfer closed", "empty reply from server", "connection reset by peer"}},
    {"重定向次数过多", {"redirects followed", "too many redirects"}},
};

}  // namespace

std::string TransferErrorText(const std::string& transportError) {
    const QString error = QString::fromStdString(transportError);
    for (const Cause& cause : kCauses)
        for (const char* phrase : cause.phrases)
            if (error.contains(QLatin1String(phrase), Qt::CaseInsensitive))
                return std::string(cause.text) + "（" + transportError + "）";
    return transportError;
}
