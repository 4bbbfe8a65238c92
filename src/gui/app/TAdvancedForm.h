#pragma once

// "Advanced Options": the search, connection and start-up settings, on three
// pages. Shown modally by the main window; the checks and the saving are
// AdvancedOptionsController's.

#include <QDialog>

#include "app/AdvancedOptionsController.h"

struct DeviceSettings;
class MessageSink;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class SettingsStore;
}

class TAdvancedForm : public QDialog {
  Q_OBJECT

 public:
  // `settings` are the main window's; `running` receives the time-outs of the
  // device work after a save; `sink` shows the validation warning.
  TAdvancedForm(AppSettings& settings, platform::SettingsStore& store, MessageSink& sink,
                DeviceSettings& running, QWidget* parent = nullptr);

  // Why the last OK could not store the values ("" when it could); the
  // dialog itself shows nothing then.
  const std::string& saveError() const { return controller_.saveError(); }

  QTabWidget* pages = nullptr;
  QLineEdit* edCount = nullptr;
  QLineEdit* edTime = nullptr;
  QLineEdit* edConnTimeout = nullptr;
  QLineEdit* edUpgradeTimeout = nullptr;
  QLineEdit* protocol_timeout_lbledt = nullptr;
  QCheckBox* cbSearchOnStart = nullptr;
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Every time the dialog opens: the current values, on the "Connection" page.
  void FormShow();
  void BitBtn1Click();

  QLineEdit* edit(AdvancedOptionsController::Edit which) const;
  void showValues();

  MessageSink& sink_;
  AdvancedOptionsController controller_;
};
