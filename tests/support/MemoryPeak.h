#pragma once
// How far the process's resident memory rose above its level at the start while `work` ran, in
// bytes, from the kernel's peak figure (VmHWM, reset before the work where the kernel allows it).
#include <cstddef>
#include <functional>

size_t PeakMemoryGrowth(const std::function<void()>& work);
