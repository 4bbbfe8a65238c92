#pragma once

// Every information label devices have reported, with the widest text seen
// for it in characters: the column choice offers the labels and sizes the
// columns by the widths.

#include <map>
#include <mutex>
#include <string>

class KnownLabels {
 public:
  // Width = the larger of the value's and the label's length. For a label
  // containing "SSID", a value with a line break is measured as its first
  // line followed by "   *Multiple SSID enabled".
  void note(const std::string& label, const std::string& value);
  std::map<std::string, int> copy() const;

  static int measuredWidth(const std::string& label, const std::string& value);

 private:
  mutable std::mutex lock_;
  std::map<std::string, int> widths_;
};
