/*
 * A modal wait window for one device's export. showModal clears the worker flag and blocks in
 * exec(). closeWindow sets the flag and ends the dialog with Accepted. closeEvent accepts a close
 * request only while the flag is set, so only the worker can close the window.
 */
#include "gui/config_transfer/TExportWaitForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "common/StringTable.h"

TExportWaitForm::TExportWaitForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TExportWaitForm");
  setWindowTitle(QString::fromUtf8(stringResource(StringId::configExportCaption)));
  setFixedSize(351, 95);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Label1 = new QLabel(QString::fromUtf8(stringResource(StringId::pleaseWait)), this);
  Label1->setObjectName("Label1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1, 0, Qt::AlignCenter);
}

void TExportWaitForm::showModal() {
  // Cleared on every show, so a flag left from an earlier run cannot let the close box through.
  closingByWorker_ = false;
  exec();
}

bool TExportWaitForm::isShowing() const { return isVisible(); }

void TExportWaitForm::closeWindow() {
  closingByWorker_ = true;
  done(QDialog::Accepted);
}

void TExportWaitForm::closeEvent(QCloseEvent* event) {
  if (closingByWorker_) {
    event->accept();
  } else {
    event->ignore();
  }
}
