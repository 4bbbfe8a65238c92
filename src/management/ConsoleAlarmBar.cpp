/*
 * Builds the alarm line from the log's last record, swapping the prefix for blanks on every other
 * update so that it blinks; clear and discard both empty the stored record.
 */
#include "management/ConsoleAlarmBar.h"

#include "registry/ActivityLog.h"

void ConsoleAlarmBar::update() {
  const std::string prefix = prefixShown_ ? kPrefix : kBlankPrefix;
  const ActivityLog::LastRecord alarm = store_.lastRecordParts();
  if (alarm.record.empty()) return;
  visible_ = true;
  text_ = prefix + alarm.time + ", " + alarm.info;
  prefixShown_ = !prefixShown_;
}

void ConsoleAlarmBar::clear() {
  store_.clearLastRecord();
  text_.clear();
}

void ConsoleAlarmBar::discard() { store_.clearLastRecord(); }
