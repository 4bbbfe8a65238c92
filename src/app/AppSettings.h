#pragma once

// The settings the main window holds while the program runs, with their
// value names in the settings store. Used on the window thread; the values
// the device threads need are copied into the program's DeviceSettings (its
// DeviceRegistry's) by apply().

#include <string>
#include <vector>

#include "accessory/Xrd07Settings.h"
#include "discovery/NetworkWatch.h"
#include "platform/HostEntryRule.h"

namespace platform {
class SettingsStore;
}
struct DeviceSettings;

class AppSettings {
 public:
  static constexpr const char* kRetryCountName = "cnt";
  static constexpr const char* kRetryIntervalName = "rty";
  static constexpr const char* kConnectionTimeoutName = "con_t";
  static constexpr const char* kUpgradeTimeoutName = "upg_t";
  static constexpr const char* kProtocolTimeoutName = "protocol_t";
  static constexpr const char* kSearchOnStartName = "search_start";
  // What the device web server's login form is sent. The form password is
  // read only: the program never writes, logs or shows it.
  static constexpr const char* kWebUserName = "web_user";
  static constexpr const char* kWebFormPasswordName = "web_password";
  // The XRD-07 accessory's line speed and fixed values, for another
  // accessory revision: bytes as decimal numbers, the unlock sequence as
  // five characters.
  static constexpr const char* kXrd07BaudName = "xrd07_baud";
  static constexpr const char* kXrd07ResetAckFirstName = "xrd07_reset_ack1";
  static constexpr const char* kXrd07ResetAckSecondName = "xrd07_reset_ack2";
  static constexpr const char* kXrd07WriteAckName = "xrd07_write_ack";
  static constexpr const char* kXrd07UnlockName = "xrd07_unlock";
  // The longest one exchange with a device's web server may take, in
  // seconds (1 to an hour), besides the connect and stall time-outs.
  static constexpr const char* kWebDeadlineName = "web_deadline";
  static constexpr int kLongestWebDeadlineSeconds = 3600;
  // "Watch network": seconds between its searches, 1 to an hour.
  static constexpr const char* kWatchIntervalName = "watch_interval";
  static constexpr int kLongestWatchIntervalSeconds = 3600;
  // Host routes and ARP entries for devices: "off" turns them off.
  static constexpr const char* kHostEntriesName = "host_entries";
  // Public networks that entries may reach besides the private ones, as
  // "a.b.c.d/n" items separated by commas or spaces; empty by default.
  static constexpr const char* kHostEntryAllowName = "host_entry_allow";
  // "protocol_t" when the key or the value is missing. Not 0 while nothing
  // has been read: the channel would then give up on every reply at once
  // and no login could finish on a machine without a settings file.
  static constexpr int kProtocolTimeoutWhenMissing = 200;

  int retryCount = 5;            // ticks of a search dialog
  int retryIntervalMs = 1000;    // between ticks
  int connectionTimeoutSeconds = 10;
  int upgradeTimeoutSeconds = 500;
  int protocolTimeoutSeconds = kProtocolTimeoutWhenMissing;
  std::string webUserName = "admin";
  std::string webFormPassword;
  int webDeadlineSeconds = 60;
  Xrd07Settings xrd07;
  int watchIntervalSeconds = kDefaultWatchIntervalSeconds;
  bool hostEntries = true;
  std::vector<platform::Ipv4Network> hostEntryAllow;

  // Reads the stored values over the current ones: each of "cnt", "rty",
  // "con_t", "upg_t", "web_user", "web_password", "web_deadline", the "xrd07_" values and
  // "watch_interval", "host_entries" ("on" or "off") and "host_entry_allow"
  // (a valid list) that is present and valid; "protocol_t" when present, else 200.
  // False, with every value kept, when the key cannot be opened.
  bool load(platform::SettingsStore& store);

  // "search_start": false when the key or the value is missing.
  static bool readSearchOnStart(platform::SettingsStore& store);

  // Hands the device-work time-outs to the running channels and threads.
  void apply(DeviceSettings& target) const;
};
