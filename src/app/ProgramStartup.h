#pragma once

// What both programs do before anything touches the network, in one place
// so that ziv-search and ziv-cli cannot drift apart: the program folder, the
// settings file with the same defaults handed to the device work, and the
// rules for the scrambling key and key.dat. The desktop program runs the
// start-up gate's dialogs on top; the command line has no dialogs, so its
// management start is the login alone and needs a utility password that was
// created before.

#include <filesystem>
#include <optional>
#include <string>

#include "access/StartupGate.h"
#include "app/AppSettings.h"
#include "platform/Result.h"
#include "platform/SettingsStore.h"

struct DeviceCredentials;
struct DeviceSettings;

class ProgramStartup {
 public:
  // `dataDir`: the program folder given on the command line; none: the
  // user's data folder (platform::defaultProgramFolder), into which the
  // files an earlier version kept beside the executable are moved once.
  // The folder is created, private, when absent. The settings file is
  // platform::SettingsStore::defaultPath(), $XDG_CONFIG_HOME/BRELLIC/ZIVSearch.ini
  // (so a private XDG_CONFIG_HOME gives a private settings file).
  explicit ProgramStartup(const std::optional<std::filesystem::path>& dataDir);
  // The same with the default folder and the old place given, for tests.
  ProgramStartup(const std::optional<std::filesystem::path>& dataDir, const std::filesystem::path& defaultFolder,
                 const std::filesystem::path& oldFolder);

  // Why there is no usable program folder; empty when there is one.
  const std::string& folderError() const { return folderError_; }
  // The activity log record of the files moved from the old place, to be
  // written once the log is open; empty when nothing was moved.
  const std::string& movedFilesRecord() const { return movedFilesRecord_; }
  // Names the program folder when this start created it, so that the user
  // learns on a first start where the files are kept; empty otherwise.
  const std::string& firstStartNotice() const { return firstStartNotice_; }

  const std::filesystem::path& programFolder() const { return programFolder_; }
  platform::SettingsStore& settingsStore() { return settingsStore_; }
  AppSettings& settings() { return settings_; }

  // Reads the stored settings over the defaults (a missing file keeps them)
  // and hands the device-work time-outs to `running`.
  void loadSettings(DeviceSettings& running);

  // Loads the installation's scrambling key, creating it on a first run
  // only: never while key.dat exists, which a new key could not read. A
  // failure also when there is no program folder.
  platform::Result prepareKey();
  const ScramblingKey& key() const { return gate_.key(); }
  // The start-up gate over this program folder, for the desktop dialogs.
  StartupGate& gate() { return gate_; }

  // A management start without the login dialog: refused while no utility
  // password has been created, when key.dat cannot be read, when the key
  // cannot be prepared, or when `utilityPassword` is not the stored one.
  // Otherwise loads custom.dat under it into `credentials`.
  platform::Result managementLogin(const std::string& utilityPassword, DeviceCredentials& credentials);

 private:
  std::filesystem::path programFolder_;
  platform::SettingsStore settingsStore_;
  AppSettings settings_;
  StartupGate gate_;
  std::string folderError_;
  std::string movedFilesRecord_;
  std::string firstStartNotice_;
};
