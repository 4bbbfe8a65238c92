/*
 * Checks the three password fields of the change dialog, proves the current password against
 * key.dat, then rewrites key.dat and custom.dat together. On success it replaces the running
 * instance's utility password, reports entries that were dropped, and calls the hook. Each refusal
 * shows its message and sets focus_ through refuse.
 */
#include "access/UtilityPasswordChangeController.h"

#include "access/DeviceCredentialFile.h"
#include "access/PasswordFilesRewrite.h"
#include "access/Scrambler.h"
#include "access/UtilityPasswordFile.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"

UtilityPasswordChangeController::UtilityPasswordChangeController(UtilityPasswordFile& file,
                                                                 std::string& utilityPassword, MessageSink& sink,
                                                                 UtilityPasswordChangedHook onChanged)
    : file_(file), utilityPassword_(utilityPassword), sink_(sink), onChanged_(std::move(onChanged)) {}

bool UtilityPasswordChangeController::refuse(int messageId, Field field) {
  sink_.warning(stringResource(messageId));
  focus_ = field;
  return false;
}

bool UtilityPasswordChangeController::confirm(const std::string& current, const std::string& newPassword,
                                              const std::string& confirmation) {
  // Both are reset on each call, so a refusal or write error from an earlier attempt does not
  // linger.
  focus_ = Field::none;
  writeError_.clear();
  // Only the first failing check is reported: an empty current password together with a short new
  // one gives just passwordEmpty, with focus on the current field.
  if (current.empty()) return refuse(StringId::passwordEmpty, Field::current);
  if (newPassword.empty()) return refuse(StringId::passwordEmpty, Field::newPassword);
  if (confirmation.empty()) return refuse(StringId::passwordEmpty, Field::confirmation);
  // Only the new password is checked against the 32-byte limit; a longer confirmation then fails
  // the equality test further down.
  if (newPassword.size() < UtilityPasswordFile::kMinimumLength) {
    return refuse(StringId::passwordTooShort, Field::newPassword);
  }
  if (confirmation.size() < UtilityPasswordFile::kMinimumLength) {
    return refuse(StringId::passwordTooShort, Field::confirmation);
  }
  // The edits hold at most 32 characters; text from elsewhere is held to it.
  if (newPassword.size() > kScrambleMaxLength) return refuse(StringId::passwordTooLong, Field::newPassword);
  // Without a readable key.dat the current password cannot be proven, so the
  // change is refused rather than let through unchecked.
  if (!file_.matches(current)) return refuse(StringId::currentPasswordIncorrect, Field::current);
  // A mismatch puts focus on the new password, not on the confirmation.
  if (newPassword != confirmation) return refuse(StringId::newPasswordsInconsistent, Field::newPassword);

  // custom.dat is scrambled under the password key.dat holds, which
  // `current` has just been proven to be.
  const platform::ResultOf<EntriesNotKept> rewrite =
      rewritePasswordFiles(file_, file_.path().parent_path() / kDeviceCredentialFileName, current, newPassword);
  // The dialog still closes with true, but utilityPassword_ stays the old one and the hook is not
  // called.
  if (!rewrite) {
    writeError_ = rewrite.reason();
    sink_.warning("Password is not updated: " + rewrite.reason() + ".");
    return true;
  }
  // The running password changes only after both files hold the new one, so memory and files
  // agree.
  utilityPassword_ = newPassword;
  sink_.information(stringResource(StringId::passwordUpdated));
  // Dropped entries follow the success message as one warning, with one line per entry.
  if (!rewrite.value().empty()) {
    std::string text = "These entries of the device password list could not be kept:";
    for (const std::string& entry : rewrite.value()) text += "\n" + entry;
    sink_.warning(text);
  }
  // The hook runs last and gets the new password, so a reload reads custom.dat under the password
  // it now holds.
  if (onChanged_) onChanged_(newPassword);
  return true;
}
