#pragma once

// The firmware file dialog of "Upgrade": "Browse" picks a ROM file, "OK"
// takes it when it exists (else "File does not exist."), "Cancel" takes
// none.

#include <QDialog>
#include <QString>

class MessageSink;
class QLabel;
class QLineEdit;
class QPushButton;

class TUploadForm : public QDialog {
  Q_OBJECT

 public:
  explicit TUploadForm(MessageSink& messages, QWidget* parent = nullptr);

  // Shows modally; true when a file was chosen (its path in chosenPath()).
  bool runUpload();
  bool chosen() const { return chosen_; }
  // Always the path the open dialog gave, whatever the edit shows.
  const QString& chosenPath() const { return path_; }

  // What the open dialog gave: kept and shown in the edit.
  void fileChosen(const QString& path);

  QLabel* captionPanel;
  QLineEdit* edFile;
  QPushButton* btnBrowse;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 public slots:
  void btnBrowseClick();
  void btnOkClick();
  void btnCancelClick();

 private:
  MessageSink& messages_;
  QString path_;
  bool chosen_ = false;
};
