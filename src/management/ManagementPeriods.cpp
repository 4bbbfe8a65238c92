/*
 * Turns stored period settings into seconds: a stored 0 or 120 gives the fallback, and a 4.5 s
 * cycle with a stored 0 gives a gap of max(3, 6.5) = 6.5 s.
 */
#include "management/ManagementPeriods.h"

#include <algorithm>

namespace {
int clamped(int stored, int fallback) { return stored < 1 || stored > 99 ? fallback : stored; }
}  // namespace

int rangeSearchPeriodSeconds(int stored) { return clamped(stored, ManagementPeriod::rangeSearchFallback); }
int pollingPeriodSeconds(int stored) { return clamped(stored, ManagementPeriod::pollingFallback); }
double pollingGapSeconds(int stored, double lastCycleSeconds) {
  return std::max<double>(pollingPeriodSeconds(stored), lastCycleSeconds + ManagementPeriod::pollingPauseSeconds);
}
