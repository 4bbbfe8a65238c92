/*
 * Lets the user pick a ROM file through a file dialog and reports through runUpload whether a file
 * was accepted. OK accepts only when the stored path names an existing regular file; otherwise it
 * shows a warning and the dialog stays open.
 */
#include "gui/operations/TUploadForm.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "gui/DialogButtons.h"

TUploadForm::TUploadForm(MessageSink& messages, QWidget* parent) : QDialog(parent), messages_(messages) {
  setObjectName("TUploadForm");
  setWindowTitle("Upgrade");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  captionPanel = new QLabel("Please choose a ROM file to upgrade firmware", this);
  captionPanel->setObjectName("captionPanel");
  captionPanel->setFrameShape(QFrame::Panel);
  captionPanel->setFrameShadow(QFrame::Raised);
  edFile = new QLineEdit(this);
  edFile->setObjectName("edFile");
  btnBrowse = new QPushButton("Browse", this);
  btnBrowse->setObjectName("btnBrowse");
  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);
  connect(btnBrowse, &QPushButton::clicked, this, &TUploadForm::btnBrowseClick);
  connect(btnOk, &QPushButton::clicked, this, &TUploadForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TUploadForm::btnCancelClick);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("File path:", this));
  fileRow->addWidget(edFile, 1);
  fileRow->addWidget(btnBrowse);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(captionPanel);
  layout->addLayout(fileRow);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

// Returns chosen_ as left by the last OK or Cancel.
bool TUploadForm::runUpload() {
  exec();
  return chosen_;
}

// OK checks path_, which only this method sets; edFile just displays it.
void TUploadForm::fileChosen(const QString& path) {
  path_ = path;
  edFile->setText(path);
}

void TUploadForm::btnBrowseClick() {
  // An empty path means the file dialog was cancelled, so the previous choice is kept.
  const QString path = QFileDialog::getOpenFileName(this, "Open", QString(), "ROM FILE (*.rom)");
  if (!path.isEmpty()) fileChosen(path);
}

void TUploadForm::btnOkClick() {
  std::error_code error;
  // The error_code overload keeps a failing file-system check from throwing. Such a failure yields
  // false and takes the same warning path as a missing file.
  if (path_.isEmpty() || !std::filesystem::is_regular_file(path_.toStdString(), error)) {
    messages_.warning(stringResource(StringId::fileDoesNotExist));
    return;
  }
  chosen_ = true;
  accept();
}

void TUploadForm::btnCancelClick() {
  chosen_ = false;
  QDialog::reject();
}
