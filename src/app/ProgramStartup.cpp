/*
 * Settles the program folder, from the command line or the platform default, creates it as a
 * private folder and, when no folder was given, moves the files kept beside the executable into
 * it. A failure in that setup is kept in folderError_ rather than thrown, and prepareKey reports
 * it later. loadSettings reads the settings store and hands the values on to the running device
 * settings. managementLogin checks key.dat's state, then the password length, then prepares the
 * key, compares the password and finally loads the device credentials.
 */
#include "app/ProgramStartup.h"

#include "access/DeviceCredentials.h"
#include "access/UtilityPasswordFile.h"
#include "app/OldProgramFiles.h"
#include "common/StringTable.h"
#include "device/DeviceSettings.h"
#include "platform/ProgramFolder.h"

// Delegates with the platform's default folder and the executable's folder as the old place.
ProgramStartup::ProgramStartup(const std::optional<std::filesystem::path>& dataDir)
    : ProgramStartup(dataDir, platform::defaultProgramFolder(platform::currentProgramFolderEnvironment()),
                     platform::executableFolder()) {}

ProgramStartup::ProgramStartup(const std::optional<std::filesystem::path>& dataDir,
                               const std::filesystem::path& defaultFolder, const std::filesystem::path& oldFolder)
    : programFolder_(dataDir ? *dataDir : defaultFolder),
      settingsStore_(platform::SettingsStore::defaultPath()),
      gate_(programFolder_) {
  // An empty path means the default could not be found: the constructor stops here, so nothing is
  // created or moved and prepareKey fails with this text.
  if (programFolder_.empty()) {
    folderError_ = "no program folder: neither XDG_DATA_HOME nor HOME names one; give --data-dir DIR";
    return;
  }
  std::error_code missing;
  // Checked before the folder is created, which would make it exist. The error_code form does not
  // throw, and a check that fails counts as absent.
  const bool firstStart = !std::filesystem::exists(programFolder_, missing);
  // A folder that cannot be created ends the start-up here, with no notice and no files moved.
  if (const platform::Result created = platform::createPrivateFolder(programFolder_); !created) {
    folderError_ = created.reason();
    return;
  }
  if (firstStart) {
    firstStartNotice_ = "Program folder: " + programFolder_.string() +
                        " (passwords, device credentials, activity log and column set are kept here)";
  }
  // Before the key is prepared: a moved scramble.key must be found, not replaced.
  if (!dataDir) movedFilesRecord_ = moveOldProgramFiles(oldFolder, programFolder_);
}

void ProgramStartup::loadSettings(DeviceSettings& running) {
  // Load comes first so that apply hands over the stored values, or the defaults when there is no
  // file.
  settings_.load(settingsStore_);
  settings_.apply(running);
}

platform::Result ProgramStartup::prepareKey() {
  // A missing folder refuses the key before the gate is asked, so no key is made in no folder.
  if (!folderError_.empty()) return platform::Result::failure(folderError_);
  return gate_.prepareKey();
}

platform::Result ProgramStartup::managementLogin(const std::string& utilityPassword, DeviceCredentials& credentials) {
  // key.dat's state needs no key: look before a first-run key is made.
  switch (UtilityPasswordFile(programFolder_, gate_.key()).state()) {
    case UtilityPasswordFile::State::absent:
      return platform::Result::failure("no utility password has been created in " + programFolder_.string() +
                                       ": create it with ziv-cli password init (or by starting ziv-search once), "
                                       "then start the management again");
    case UtilityPasswordFile::State::unreadable:
      return platform::Result::failure("cannot read " + (programFolder_ / UtilityPasswordFile::kFileName).string());
    case UtilityPasswordFile::State::present:
      break;
  }
  // Both length checks come before prepareKey, so a password refused for its length leaves no key
  // behind.
  if (utilityPassword.size() < UtilityPasswordFile::kMinimumLength) {
    return platform::Result::failure(stringResource(StringId::passwordTooShort));
  }
  if (utilityPassword.size() > kScrambleMaxLength) return platform::Result::failure(stringResource(StringId::passwordTooLong));
  if (platform::Result prepared = prepareKey(); !prepared) return prepared;
  // A new file object over the now prepared key: the one asked for its state was built before the
  // key existed.
  if (!UtilityPasswordFile(programFolder_, gate_.key()).matches(utilityPassword)) {
    return platform::Result::failure(stringResource(StringId::passwordIncorrect));
  }
  // The credentials are read with the same password that was just matched.
  loadDeviceCredentials(programFolder_ / kDeviceCredentialFileName, gate_.key(), utilityPassword, credentials);
  return platform::Result::success();
}
