#pragma once

// The choice before "Export" and "Import": the file side (a folder or a
// file) or the XRD-07 accessory on a serial port. Texts and the result are
// the choice's; the window only shows them and hands the user's pick back.

#include <QDialog>
#include <filesystem>

class ImportExportChoice;
class MessageSink;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TImportExportConfirmForm : public QDialog {
  Q_OBJECT

 public:
  // `devFolder`: where the serial ports are listed from; tests give their own.
  TImportExportConfirmForm(ImportExportChoice& choice, MessageSink& messages, QWidget* parent = nullptr,
                           std::filesystem::path devFolder = "/dev");

  // Shows the window modally; true when it closed with OK, the choice then
  // holds the target and the port.
  bool runChoice();

  QGroupBox* GroupBox1;
  QRadioButton* rbFile;
  QRadioButton* rbXrd07;
  QGroupBox* GroupBox2;
  QLabel* Label1;
  QComboBox* cbbComPort;  // editable: the user may type a port path
  QPushButton* btn2;      // OK
  QPushButton* btn1;      // Cancel

 public slots:
  void FormShow();
  void rbXrd07Click();
  void rbFileClick();
  void btn2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ImportExportChoice& choice_;
  MessageSink& messages_;
  std::filesystem::path devFolder_;
};
