/*
 * Keeps the widest text seen for each information label, behind a lock. Channel threads can note
 * widths while readers take a copy.
 */
#include "device/KnownLabels.h"

#include <algorithm>

int KnownLabels::measuredWidth(const std::string& label, const std::string& value) {
  std::size_t valueLength = value.size();
  if (label.find("SSID") != std::string::npos) {
    const std::size_t lineBreak = value.find_first_of("\r\n");
    if (lineBreak != std::string::npos) {
      // Example: "home\nguest" measures 4 + 25 = 29.
      valueLength = lineBreak + std::string("   *Multiple SSID enabled").size();
    }
  }
  return static_cast<int>(std::max(valueLength, label.size()));
}

void KnownLabels::note(const std::string& label, const std::string& value) {
  const int width = measuredWidth(label, value);
  std::lock_guard guard(lock_);
  int& stored = widths_[label];
  // A label seen first starts at 0, so its first width is stored as it is.
  stored = std::max(stored, width);
}

std::map<std::string, int> KnownLabels::copy() const {
  std::lock_guard guard(lock_);
  return widths_;
}
