#pragma once

// The wait window of the export of one device: "Please wait...." until the
// export's worker closes it. It has no "Stop": the user cannot leave the
// worker running behind a closed window, so Esc and the close box do
// nothing.

#include <QDialog>

#include "operations/QueryWaitWindow.h"

class QLabel;

class TExportWaitForm : public QDialog, public QueryWaitWindow {
  Q_OBJECT

 public:
  explicit TExportWaitForm(QWidget* parent = nullptr);

  // QueryWaitWindow, on the window thread.
  void showModal() override;
  bool isShowing() const override;
  void closeWindow() override;

  QLabel* Label1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void reject() override {}

  bool closingByWorker_ = false;
};
