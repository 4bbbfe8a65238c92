/*
 * Waits on the main thread in slices of at most 20 ms, checking the stop signal between slices, so
 * a signal ends the wait within about one slice.
 */
#include "cli/IntervalWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/StopSignal.h"

bool waitInterval(int intervalMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(intervalMs);
  while (!platform::stopSignalReceived() && Clock::now() < end) {
    // The last slice is capped at the time left: 50 ms sleeps 20, 20 and 10. An interval of zero
    // or less does not sleep at all.
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), end - Clock::now()));
  }
  return !platform::stopSignalReceived();
}
