/*
 * Builds a fixed-size About dialog: a two-column grid of captions and selectable values for the
 * product name and version taken from the string table, a third line spanning both columns, and an
 * OK button that accepts.
 */
#include "gui/app/TAboutForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/StringTable.h"

namespace {

// Puts the caption in column 0 and the value in column 1 of the given row, and returns the value
// label so the caller can keep it. The value label takes the given object name and can be selected
// with the mouse, so its text can be copied.
QLabel* addLine(QGridLayout& grid, int row, const char* caption, const char* name, const QString& value) {
  grid.addWidget(new QLabel(caption), row, 0);
  auto* label = new QLabel(value);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid.addWidget(label, row, 1);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TAboutForm");
  setWindowTitle("About ZIV Search Utility");

  auto* grid = new QGridLayout;
  // Only column 1 stretches, so every value starts just after the widest caption.
  grid->setColumnStretch(1, 1);
  lblProductName = addLine(*grid, 0, "Product Name:", "lblProductName", stringResource(StringId::productName));
  lblVersion = addLine(*grid, 1, "Version:", "lblVersion", stringResource(StringId::productVersion));
  lblCopyright = new QLabel(kThirdLine);
  lblCopyright->setObjectName("lblCopyright");
  grid->addWidget(lblCopyright, 2, 0, 1, 2);

  // OK closes; Escape closes too, through the dialog's own reject.
  auto* buttons = new QDialogButtonBox(this);
  btnOk = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
