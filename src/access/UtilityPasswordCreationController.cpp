/*
 * Checks the first-run password dialog's input and stores it. confirm refuses a password in this
 * order: shorter than the file's minimum, longer than the scramble limit, or unlike its
 * confirmation. Otherwise it writes the password through UtilityPasswordFile and reports any write
 * failure to the sink. confirmCancel only asks the sink its question.
 */
#include "access/UtilityPasswordCreationController.h"

#include "access/Scrambler.h"
#include "access/UtilityPasswordFile.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"

UtilityPasswordCreationController::UtilityPasswordCreationController(UtilityPasswordFile& file, MessageSink& sink)
    : file_(file), sink_(sink) {}

bool UtilityPasswordCreationController::confirm(const std::string& password, const std::string& confirmation) {
  // Reset at the start, so a confirm that passes leaves no field to focus.
  focus_ = Field::none;
  int refusal = 0;
  if (password.size() < UtilityPasswordFile::kMinimumLength) {
    refusal = StringId::passwordTooShort;
  } else if (password.size() > kScrambleMaxLength) {
    refusal = StringId::passwordTooLong;
  } else if (confirmation != password) {
    refusal = StringId::confirmPassword;
  }
  if (refusal != 0) {
    sink_.warning(stringResource(refusal));
    focus_ = Field::password;
    return false;
  }
  // Cleared first, so a good write after a failed one leaves writeError() empty; a failed write
  // still returns true.
  writeError_.clear();
  if (const platform::Result written = file_.write(password); !written) {
    writeError_ = written.reason();
    sink_.warning("The password cannot be stored: " + writeError_);
  }
  return true;
}

bool UtilityPasswordCreationController::confirmCancel() {
  return sink_.question(stringResource(StringId::cancelPasswordSettings));
}
