/*
 * Adds OK and Cancel to a button box parented to the dialog and returns both buttons through the
 * reference parameters so the caller can connect them; OK becomes the default only when
 * okIsDefault is set.
 */
#include "gui/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* makeOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, bool okIsDefault) {
  auto* buttons = new QDialogButtonBox(dialog);
  ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  if (okIsDefault) ok->setDefault(true);
  cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");
  return buttons;
}
