/*
 * Checks the start-up login. Search-only needs no password and clears any kept one. Management
 * checks the length, then that the key file can be read, then that the password matches it, so an
 * unreadable file is never reported as a wrong password.
 */
#include "access/UtilityPasswordLoginController.h"

#include "access/Scrambler.h"
#include "access/UtilityPasswordFile.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"

UtilityPasswordLoginController::UtilityPasswordLoginController(const UtilityPasswordFile& file, MessageSink& sink)
    : file_(file), sink_(sink) {}

bool UtilityPasswordLoginController::confirm(const std::string& password) {
  passwordFocused_ = false;
  if (!management_) {
    searchOnly_ = true;
    utilityPassword_.clear();
    return true;
  }
  // Reset here so a search-only OK from an earlier attempt does not stay set.
  searchOnly_ = false;
  int refusal = 0;
  if (password.size() < UtilityPasswordFile::kMinimumLength) {
    refusal = StringId::passwordTooShort;
  } else if (password.size() > kScrambleMaxLength) {
    refusal = StringId::passwordTooLong;
  } else if (!file_.readable()) {
    // Staying open without a word would leave the user guessing.
    sink_.warning("The password file " + file_.path().string() + " cannot be read.");
    // Returns without setting passwordFocused_, which is set only for the refusals below.
    return false;
  } else if (!file_.matches(password)) {
    refusal = StringId::passwordIncorrect;
  }
  if (refusal != 0) {
    sink_.warning(stringResource(refusal));
    passwordFocused_ = true;
    return false;
  }
  utilityPassword_ = password;
  return true;
}
