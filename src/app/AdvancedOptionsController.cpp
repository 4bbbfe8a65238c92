/*
 * Holds the Advanced Options texts between load and accept. load fills them from AppSettings and
 * reads the search flag from the store. accept validates all five edits and writes them to the
 * store. Only after a successful save does it copy them into AppSettings and apply them to the
 * running device settings.
 */
#include "app/AdvancedOptionsController.h"

#include <charconv>

#include "common/StringTable.h"
#include "device/DeviceSettings.h"
#include "platform/SettingsStore.h"

namespace {
constexpr const char* kSaveFailedText = "The settings cannot be saved: ";
}  // namespace

// Examples: "+5" gives 5 and "-5" gives -5. "" and "+" fail because nothing was read, "12a" fails
// because parsing stops before the end, and a value beyond int fails through from_chars' error.
bool parseSettingInteger(const std::string& text, int& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;  // "+5" reads as 5, "-5" as -5
  const auto [stop, error] = std::from_chars(begin, end, value);
  return error == std::errc() && stop == end && stop != begin;
}

AdvancedOptionsController::AdvancedOptionsController(AppSettings& settings, platform::SettingsStore& store,
                                                     DeviceSettings& running)
    : settings_(settings), store_(store), running_(running) {}

void AdvancedOptionsController::load() {
  texts_[retryCountEdit] = std::to_string(settings_.retryCount);
  texts_[retryIntervalEdit] = std::to_string(settings_.retryIntervalMs);
  texts_[connectionTimeoutEdit] = std::to_string(settings_.connectionTimeoutSeconds);
  texts_[upgradeTimeoutEdit] = std::to_string(settings_.upgradeTimeoutSeconds);
  texts_[protocolTimeoutEdit] = std::to_string(settings_.protocolTimeoutSeconds);
  searchOnStart_ = false;
  // The store is closed only when opening it succeeded; a failed open leaves the box unchecked.
  if (store_.openForWriting()) {
    searchOnStart_ = store_.readBool(AppSettings::kSearchOnStartName).value_or(false);
    store_.close();
  }
}

AdvancedOptionsController::Outcome AdvancedOptionsController::accept() {
  Outcome outcome;
  std::array<int, kEditCount> values{};
  for (int edit = 0; edit < kEditCount; ++edit) {
    // Zero is the only value refused beyond parsing, so "-3" passes and is saved.
    if (!parseSettingInteger(texts_[edit], values[edit]) || values[edit] == 0) {
      outcome.focusEdit = edit;
      outcome.warning = "'" + texts_[edit] + "'" + stringResource(StringId::notValid);
      return outcome;
    }
  }

  outcome.close = true;
  saveError_.clear();
  if (const platform::Result opened = store_.openForWriting(); !opened) {
    saveError_ = opened.reason();
    outcome.warning = kSaveFailedText + saveError_;
    return outcome;
  }
  // All six values are written to the open store before save() is called once for all of them.
  store_.writeInteger(AppSettings::kRetryCountName, values[retryCountEdit]);
  store_.writeInteger(AppSettings::kRetryIntervalName, values[retryIntervalEdit]);
  store_.writeInteger(AppSettings::kConnectionTimeoutName, values[connectionTimeoutEdit]);
  store_.writeInteger(AppSettings::kUpgradeTimeoutName, values[upgradeTimeoutEdit]);
  store_.writeBool(AppSettings::kSearchOnStartName, searchOnStart_);
  store_.writeInteger(AppSettings::kProtocolTimeoutName, values[protocolTimeoutEdit]);
  const platform::Result written = store_.save();
  // Closed before the result is checked, so a failed save also leaves the store closed.
  store_.close();
  if (!written) {
    saveError_ = written.reason();
    outcome.warning = kSaveFailedText + saveError_;
    return outcome;
  }

  settings_.retryCount = values[retryCountEdit];
  settings_.retryIntervalMs = values[retryIntervalEdit];
  settings_.connectionTimeoutSeconds = values[connectionTimeoutEdit];
  settings_.upgradeTimeoutSeconds = values[upgradeTimeoutEdit];
  settings_.protocolTimeoutSeconds = values[protocolTimeoutEdit];
  settings_.apply(running_);
  outcome.saved = true;
  return outcome;
}
