#pragma once

// The reboot countdown's logic, without the window: after a REBOOT the
// devices restart while the window counts down from 45 (46 ticks of one
// second, 45 down to 0); then it closes and asks for a new search. Cancel
// closes it without one.

#include <string>

class RebootWaitController {
 public:
  static constexpr int kDefaultSeconds = 45;
  static constexpr int kTimerIntervalMs = 1000;

  // `seconds`: where the count starts; the tests shorten it.
  explicit RebootWaitController(int seconds = kDefaultSeconds);

  // On show: the count starts, the caption names it, the timer runs.
  void show();
  // One tick: the count label shows the count, then the count goes down;
  // once it is below 0 the timer stops, the window closes, and a search is
  // asked for.
  void tick();
  // "Cancel": the timer stops and the window closes; no search follows.
  void cancel();

  int count() const { return count_; }
  // The large count label.
  const std::string& countText() const { return countText_; }
  // The caption panel: "Search devices after 45 seconds".
  const std::string& captionText() const { return captionText_; }
  bool timerRunning() const { return timerRunning_; }
  bool closed() const { return closed_; }
  // Closed by the end of the countdown: the main window's search runs now.
  bool searchRequested() const { return searchRequested_; }

 private:
  int seconds_;
  int count_;
  std::string countText_;
  std::string captionText_;
  bool timerRunning_ = false;
  bool closed_ = false;
  bool searchRequested_ = false;
};
