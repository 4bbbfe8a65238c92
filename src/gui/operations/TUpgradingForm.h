#pragma once

// The upgrade window: every device of the upgrade with its "Status", the
// check boxes of the devices to reboot, "Reboot" and "Cancel". Draws the
// upgrade controller and ticks it on its timer.

#include <QDialog>

class MessageSink;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class UpgradeController;

class TUpgradingForm : public QDialog {
  Q_OBJECT

 public:
  // `intervalScale`: divides the controller's intervals; the tests speed it up.
  TUpgradingForm(UpgradeController& controller, MessageSink& messages, QWidget* parent = nullptr,
                 int intervalScale = 1);

  // Starts the upgrade and shows the window modally; true when it ended
  // with "Reboot", false after "Cancel" or when the file was refused.
  bool runUpgrade();

  QLabel* lblList;
  QTreeWidget* ListView;
  QPushButton* btnCancel;
  QPushButton* btnReboot;
  QTimer* Timer;

 public slots:
  void TimerTimer();
  void ListViewClick();
  void btnRebootClick();
  void CancelActionExecute();

 private slots:
  void ListViewItemChanged(QTreeWidgetItem* item, int column);

 private:
  void reject() override { CancelActionExecute(); }
  void closeEvent(QCloseEvent* event) override;
  void fill();
  void refresh();
  void restartTimer();

  UpgradeController& controller_;
  MessageSink& messages_;
  int intervalScale_;
  bool refreshing_ = false;
};
