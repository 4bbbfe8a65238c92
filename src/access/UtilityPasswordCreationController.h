#pragma once

// The checks of the dialog that creates the utility password on the first
// run: the length rules, the confirmation, writing key.dat, and the question
// asked when the dialog is closed any other way.

#include <string>

class MessageSink;
class UtilityPasswordFile;

class UtilityPasswordCreationController {
 public:
  enum class Field { none, password, confirmation };

  UtilityPasswordCreationController(UtilityPasswordFile& file, MessageSink& sink);

  // OK: true when the dialog closes with OK. On a refusal the message has
  // been shown and focus() names the edit to focus. A key.dat that cannot be
  // written is shown as a warning with the reason (the start then ends, as
  // no login is possible); writeError() keeps the reason.
  bool confirm(const std::string& password, const std::string& confirmation);
  // Closing any other way: true when the user confirms the cancel.
  bool confirmCancel();

  Field focus() const { return focus_; }
  const std::string& writeError() const { return writeError_; }

 private:
  UtilityPasswordFile& file_;
  MessageSink& sink_;
  Field focus_ = Field::none;
  std::string writeError_;
};
