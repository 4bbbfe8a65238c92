/*
 * Binds the installation's key and utility password to the scrambling calls, so callers pass only
 * the password or the stored text.
 */
#include "management/LoginColumnProtection.h"

#include "access/DeviceCredentialFile.h"

std::string LoginColumnProtection::protect(const std::string& password) const {
  return scrambleDevicePassword(key_, utilityPassword_, password).value_or("");
}

std::optional<std::string> LoginColumnProtection::recover(const std::string& stored) const {
  return unscrambleDevicePassword(key_, utilityPassword_, stored);
}
