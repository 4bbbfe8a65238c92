/*
 * Off a terminal, a status ending in '%' shows only at 100%: "Transmit: 40%" stays hidden,
 * "Transmit: 100%" shows.
 */
#include "cli/ProgressLines.h"

#include "platform/StandardError.h"

ProgressLines::ProgressLines() : terminal_(platform::standardErrorIsTerminal()) {}

bool ProgressLines::showStatus(std::string_view status) const {
  if (terminal_ || !status.ends_with('%')) return true;
  return status.ends_with(" 100%") || status.ends_with(":100%") || status == "100%";
}
