#pragma once

// The checks of "Utility Login Options": current, new and confirmed
// password, then key.dat and the credential list rewritten together from the
// old password to the new one.

#include <functional>
#include <string>

class MessageSink;
class UtilityPasswordFile;

// Called after key.dat and custom.dat both hold the new password, to reload
// what was read under the old one (the device credential list in memory).
using UtilityPasswordChangedHook = std::function<void(const std::string& newPassword)>;

class UtilityPasswordChangeController {
 public:
  enum class Field { none, current, newPassword, confirmation };

  // `utilityPassword` is the running instance's, replaced on a change. The
  // credential list is custom.dat beside `file`.
  UtilityPasswordChangeController(UtilityPasswordFile& file, std::string& utilityPassword, MessageSink& sink,
                                  UtilityPasswordChangedHook onChanged);

  // OK: true when the dialog closes with OK, also when the files could not
  // be rewritten: then nothing is changed, the user was warned, and
  // writeError() says why. On a refusal the message has been shown and
  // focus() names the edit to focus. Entries of the credential list that
  // cannot be carried over are named in a warning after the change.
  bool confirm(const std::string& current, const std::string& newPassword, const std::string& confirmation);

  Field focus() const { return focus_; }
  const std::string& writeError() const { return writeError_; }

 private:
  bool refuse(int messageId, Field field);

  UtilityPasswordFile& file_;
  std::string& utilityPassword_;
  MessageSink& sink_;
  UtilityPasswordChangedHook onChanged_;
  Field focus_ = Field::none;
  std::string writeError_;
};
