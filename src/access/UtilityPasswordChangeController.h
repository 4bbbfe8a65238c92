#pragma once

// The checks of "Utility Login Options": current, new and confirmed
// password, then key.dat replaced and the credential list rewritten from the
// old password to the new one.

#include <functional>
#include <string>

class MessageSink;
class UtilityPasswordFile;

// Called after key.dat holds the new password, to rewrite what is scrambled
// under the old one (the device credential list). False when that failed;
// the hook reports its own failure to the user.
using UtilityPasswordChangedHook = std::function<bool(const std::string& oldPassword, const std::string& newPassword)>;

class UtilityPasswordChangeController {
 public:
  enum class Field { none, current, newPassword, confirmation };

  // `utilityPassword` is the running instance's, replaced on a change.
  UtilityPasswordChangeController(UtilityPasswordFile& file, std::string& utilityPassword, MessageSink& sink,
                                  UtilityPasswordChangedHook onChanged);

  // OK: true when the dialog closes with OK (also when key.dat could not be
  // written: nothing is changed then, writeError() says why). On a refusal
  // the message has been shown and focus() names the edit to focus.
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
