/*
 * A text input box whose name method turns the dialog's result into an optional string. ask runs
 * the box modally and reads the name back.
 */
#include "gui/management/GroupNameInputBox.h"

#include "management/ManagementDialogTexts.h"

GroupNameInputBox::GroupNameInputBox(QWidget* parent) : QInputDialog(parent) {
  setObjectName("GroupNameInputBox");
  setWindowTitle(ManagementDialogText::groupNameCaption);
  setLabelText(ManagementDialogText::groupNamePrompt);
  setInputMode(QInputDialog::TextInput);
}

std::optional<std::string> GroupNameInputBox::name() const {
  // Cancel, Esc or closing the window all leave the result unaccepted and give no name.
  if (result() != QDialog::Accepted) return std::nullopt;
  return textValue().toStdString();
}

std::optional<std::string> GroupNameInputBox::ask(QWidget* parent) {
  GroupNameInputBox box(parent);
  // exec's return value is not needed, because name reads the stored result.
  box.exec();
  return box.name();
}
