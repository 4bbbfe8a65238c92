#include "management/ManagementPeriods.h"

namespace {
int clamped(int stored, int fallback) { return stored < 1 || stored > 99 ? fallback : stored; }
}  // namespace

int rangeSearchPeriodSeconds(int stored) { return clamped(stored, ManagementPeriod::rangeSearchFallback); }
int pollingPeriodSeconds(int stored) { return clamped(stored, ManagementPeriod::pollingFallback); }
