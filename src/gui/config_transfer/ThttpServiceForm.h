#pragma once

// The transfer progress window: one row per job with its status, "Stop"
// while jobs are queued or running and "Close" once all have ended. Draws
// the progress controller and ticks it on its timer; the worker of the run
// is the caller's.

#include <QDialog>

class HttpServiceController;
class QAction;
class QPushButton;
class QTableWidget;
class QTimer;

class ThttpServiceForm : public QDialog {
  Q_OBJECT

 public:
  explicit ThttpServiceForm(HttpServiceController& controller, QWidget* parent = nullptr);

  // Fills the list and shows the window modally until it closes.
  void runService();

  QTableWidget* ListView;
  QPushButton* stoplBtn;
  QPushButton* closeBtn;
  QPushButton* btnReboot;  // kept hidden and disabled
  QAction* CancelConfig;
  QTimer* Timer;

 public slots:
  void FromShow();
  void TimerTimer();
  void CancelConfigExecute();
  void closeBtnClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Esc is "Stop" while jobs run and "Close" once they have ended.
  void reject() override;
  void refresh();

  HttpServiceController& controller_;
};
