#pragma once

// The periods of the management threads, from the settings as stored: a
// value outside 1 to 99 seconds (a text that is not a number reads as 0)
// falls back to the thread's own default.

namespace ManagementPeriod {
constexpr int rangeSearchFallback = 5;
constexpr int pollingFallback = 3;
// The polling thread rests this long after every cycle, whatever the period.
constexpr int pollingPauseSeconds = 2;
}  // namespace ManagementPeriod

// Seconds between two range searches, from INT_REFRESH_TIME.
int rangeSearchPeriodSeconds(int stored);
// Seconds between two polling cycles, from INT_QUERY_INFO_TIME.
int pollingPeriodSeconds(int stored);
// Seconds the polling thread leaves between the starts of two cycles: the
// period, or the last cycle's length and the pause after it where that is
// longer.
double pollingGapSeconds(int stored, double lastCycleSeconds);
