/*
 * Builds masked password edits capped at the scrambler's maximum length and reads their text back
 * as UTF-8 bytes.
 */
#include "gui/access/PasswordEdit.h"

#include <QLineEdit>

#include "access/Scrambler.h"

QLineEdit* makePasswordEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(static_cast<int>(kScrambleMaxLength));
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet("lineedit-password-character: 42");  // '*'
  return edit;
}

std::string passwordBytes(const QLineEdit& edit) { return edit.text().toStdString(); }
