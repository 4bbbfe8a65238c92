#pragma once

// Whether a start and an end address typed into the policy or the auto
// refresh dialog form a usable range; the user is told why not.

#include <string>

class MessageSink;

enum class RangeField { none, start, end };

struct RangeCheckResult {
  bool usable = false;
  // The field the dialog puts the focus on after the warning.
  RangeField focus = RangeField::none;
};

// Refused: either text "0.0.0.0" ("IP is invalid."), the start above the
// end ("IP range is incorrect."), a start or an end whose last part is 0 or
// 255 ("IP is invalid.", focus on that field). A range may span several
// blocks of 256 addresses.
RangeCheckResult checkRange(const std::string& start, const std::string& end, MessageSink& messages);
