#pragma once

// The password edits of the access dialogs: at most 32 characters, one "*"
// shown per character.

#include <string>

class QLineEdit;
class QWidget;

QLineEdit* makePasswordEdit(const char* name, QWidget* parent);

// The edit's text as the bytes that are scrambled and compared.
std::string passwordBytes(const QLineEdit& edit);
