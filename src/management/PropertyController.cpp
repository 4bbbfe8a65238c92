/*
 * Loads the property dialog's six settings from the database manager into the public fields. On OK
 * it checks the two interval texts before storing all six back, and the focus value tells the
 * window which text to select after a refusal. show() must run first: the texts start empty, and
 * an empty interval is refused.
 */
#include "management/PropertyController.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "common/MessageSink.h"
#include "management/DatabaseManager.h"
#include "management/ManagementDialogTexts.h"
#include "management/ManagementSettingKeys.h"

namespace {

// A whole decimal integer with an optional sign and nothing else but
// leading blanks.
std::optional<long long> decimalNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Only a plus sign is skipped. " +12" gives 12, while "12 " fails because the trailing blank
  // stays unparsed.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // text.empty() catches both "" and a lone "+". A value out of long long's range returns an error
  // from from_chars.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool atLeastOneSecond(const std::string& text) {
  const std::optional<long long> seconds = decimalNumber(text);
  // Zero and negative numbers are refused, so "0" and "-3" both fail.
  return seconds && *seconds >= 1;
}

}  // namespace

PropertyController::PropertyController(DatabaseManager& database) : database_(database) {}

void PropertyController::show() {
  fields.autoRefreshOn = database_.getBoolProperty(ManagementSetting::autoRefresh);
  fields.addressPoliciesOn = database_.getBoolProperty(ManagementSetting::addressPolicies);
  fields.namePoliciesOn = database_.getBoolProperty(ManagementSetting::namePolicies);
  fields.systemAlertOn = database_.getBoolProperty(ManagementSetting::systemAlert);
  fields.queryInfoTime = database_.getProperty(ManagementSetting::queryInfoTime);
  fields.searchTime = database_.getProperty(ManagementSetting::refreshTime);
  focus_ = Focus::none;
}

bool PropertyController::ok(MessageSink& messages) {
  // Cleared first, so a successful OK leaves no focus from an earlier refusal.
  focus_ = Focus::none;
  if (!atLeastOneSecond(fields.queryInfoTime)) {
    focus_ = Focus::queryInfoTime;
    messages.warning(ManagementDialogText::queryIntervalTooShort);
    return false;
  }
  if (!atLeastOneSecond(fields.searchTime)) {
    focus_ = Focus::searchTime;
    messages.warning(ManagementDialogText::searchIntervalTooShort);
    return false;
  }
  // Nothing is stored until both checks pass. The texts go in as typed, with their blanks and plus
  // sign.
  database_.setBoolProperty(ManagementSetting::autoRefresh, fields.autoRefreshOn);
  database_.setBoolProperty(ManagementSetting::addressPolicies, fields.addressPoliciesOn);
  database_.setBoolProperty(ManagementSetting::namePolicies, fields.namePoliciesOn);
  database_.setProperty(ManagementSetting::refreshTime, fields.searchTime);
  database_.setProperty(ManagementSetting::queryInfoTime, fields.queryInfoTime);
  database_.setBoolProperty(ManagementSetting::systemAlert, fields.systemAlertOn);
  return true;
}
