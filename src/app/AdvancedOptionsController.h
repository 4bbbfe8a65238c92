#pragma once

// The "Advanced Options" dialog's logic without the window: the texts of
// its five edits and its check box, and what OK does with them.

#include <array>
#include <string>

#include "app/AppSettings.h"

namespace platform {
class SettingsStore;
}
struct DeviceSettings;

class AdvancedOptionsController {
 public:
  // The edits in the order OK checks them.
  enum Edit { retryCountEdit, retryIntervalEdit, connectionTimeoutEdit, upgradeTimeoutEdit, protocolTimeoutEdit };
  static constexpr int kEditCount = 5;

  // What OK asks of the window.
  struct Outcome {
    bool close = false;           // the dialog ends
    int focusEdit = -1;           // the edit to focus, or -1
    std::string warning;          // shown when not empty
    bool saved = false;           // the store and the settings took the values
  };

  // `running` receives the device-work time-outs after a save (the
  // program's DeviceRegistry holds them).
  AdvancedOptionsController(AppSettings& settings, platform::SettingsStore& store, DeviceSettings& running);

  // The edits show the current settings in decimal; the check box shows
  // "search_start" as stored. The key is created when absent, as the dialog
  // has always done when it opens; a missing value reads unchecked.
  void load();

  const std::string& text(Edit edit) const { return texts_[edit]; }
  void setText(Edit edit, std::string text) { texts_[edit] = std::move(text); }
  bool searchOnStart() const { return searchOnStart_; }
  void setSearchOnStart(bool checked) { searchOnStart_ = checked; }

  // OK: the first edit that is not an integer or is 0 gets the warning
  // "'<text>' is not valid." and the focus; nothing is saved and the dialog
  // stays. Otherwise the values are written to the store ("cnt", "rty",
  // "con_t", "upg_t", "search_start", "protocol_t"), then taken into the
  // settings and handed to the running device work, and the dialog closes.
  // When the store cannot be written nothing changes, the warning says why,
  // and the dialog closes all the same.
  Outcome accept();

  // Why the last save failed ("" after a good one).
  const std::string& saveError() const { return saveError_; }

 private:
  AppSettings& settings_;
  platform::SettingsStore& store_;
  DeviceSettings& running_;
  std::array<std::string, kEditCount> texts_;
  bool searchOnStart_ = false;
  std::string saveError_;
};

// A whole decimal integer that fits an int, with an optional sign; nothing
// else (no spaces, no trailing characters).
bool parseSettingInteger(const std::string& text, int& value);
