#include "support/MemoryPeak.h"

#include <fstream>
#include <string>

namespace {

// A "Vm...:  1234 kB" figure of /proc/self/status in bytes.
size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

}  // namespace

size_t PeakMemoryGrowth(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present
    const size_t before = StatusBytes("VmRSS");
    work();
    const size_t peak = StatusBytes("VmHWM");
    return peak > before ? peak - before : 0;
}
