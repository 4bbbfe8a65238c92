#pragma once

// Progress lines on standard error. A terminal shows every step; a log (a
// pipe, a file, the journal) gets no running progress, only where it ends.

#include <string_view>

class ProgressLines {
 public:
  // Whether standard error is a terminal.
  ProgressLines();
  explicit ProgressLines(bool terminal) : terminal_(terminal) {}

  // A step of a search or a login pass: every one on a terminal, the last
  // one elsewhere (a login pass ends with its own line instead), and one
  // that found more devices, which is news in a log too.
  bool showStep(bool last, bool foundMore = false) const { return terminal_ || last || foundMore; }
  // A device's status line: a running percentage ("Transmit: 40%") only on
  // a terminal, or when it reached 100%; any other status everywhere.
  bool showStatus(std::string_view status) const;

 private:
  bool terminal_;
};
