#pragma once

// The login at every start: "Search ZIV only" (no password, device passwords
// left empty) or "ZIV management" with the utility password checked against
// key.dat. Unlimited attempts, as the dialog stays open after a wrong one.

#include <string>

class MessageSink;
class UtilityPasswordFile;

class UtilityPasswordLoginController {
 public:
  UtilityPasswordLoginController(const UtilityPasswordFile& file, MessageSink& sink);

  void chooseSearchOnly() { management_ = false; }
  void chooseManagement() { management_ = true; }
  bool managementChosen() const { return management_; }
  // The password edit is enabled only for the management choice.
  bool passwordEditEnabled() const { return management_; }

  // OK: true when the dialog closes with OK. On a refusal the message has
  // been shown and passwordFocused() is true. A key.dat that exists but
  // cannot be read keeps the dialog open with a warning that says so.
  bool confirm(const std::string& password);

  bool passwordFocused() const { return passwordFocused_; }
  // After OK: true for "Search ZIV only".
  bool searchOnly() const { return searchOnly_; }
  // After a management OK: the password as typed; "" otherwise.
  const std::string& utilityPassword() const { return utilityPassword_; }

 private:
  const UtilityPasswordFile& file_;
  MessageSink& sink_;
  bool management_ = false;
  bool passwordFocused_ = false;
  bool searchOnly_ = false;
  std::string utilityPassword_;
};
