#include "cli/LogLevel.h"

// Without the journal every level gets an empty prefix; with it, the prefix carries the level's
// number.
std::string_view levelPrefix(LogLevel level, bool journal) {
  if (!journal) return {};
  switch (level) {
    case LogLevel::error: return "<3>";
    case LogLevel::warning: return "<4>";
    case LogLevel::notice: return "<5>";
    case LogLevel::info: return "<6>";
  }
  // Reached only for a value outside the four enumerators.
  return {};
}
