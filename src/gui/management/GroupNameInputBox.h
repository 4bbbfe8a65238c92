#pragma once

// Add Group's input box: caption "Input", prompt "Please key in group
// name.", OK and Cancel. Any text is accepted, the empty one included.

#include <QInputDialog>
#include <optional>
#include <string>

class GroupNameInputBox : public QInputDialog {
  Q_OBJECT

 public:
  explicit GroupNameInputBox(QWidget* parent = nullptr);

  // The typed name after OK; none after Cancel.
  std::optional<std::string> name() const;

  // Shows the box modally over `parent`.
  static std::optional<std::string> ask(QWidget* parent);
};
