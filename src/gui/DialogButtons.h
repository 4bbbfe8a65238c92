#pragma once

// The "OK" and "Cancel" row that most dialogs end with, its buttons named
// btnOk and btnCancel for the window tests. The dialog connects them.

class QDialog;
class QDialogButtonBox;
class QPushButton;

// `okIsDefault`: Enter presses OK.
QDialogButtonBox* makeOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel,
                                      bool okIsDefault = true);
