#pragma once

// The console's alarm bar: the last alarm a device sent, from the
// activity log's store, behind a prefix that blinks while the alarm stays
// (one update a second).

#include <string>

class ActivityLog;

class ConsoleAlarmBar {
 public:
  static constexpr const char* kPrefix = "Last alarm:";
  // As wide as the prefix's place, so that the text does not jump.
  static constexpr const char* kBlankPrefix = "                 ";

  explicit ConsoleAlarmBar(ActivityLog& store) : store_(store) {}

  // An empty store changes nothing, also while the bar is hidden;
  // otherwise the bar shows and the prefix flips.
  void update();
  // Clear Alarm: the store and the text.
  void clear();
  // The system alert is off: the alarm goes unseen.
  void discard();

  void setVisible(bool visible) { visible_ = visible; }
  bool visible() const { return visible_; }
  const std::string& text() const { return text_; }

 private:
  ActivityLog& store_;
  bool prefixShown_ = true;
  bool visible_ = true;
  std::string text_;
};
