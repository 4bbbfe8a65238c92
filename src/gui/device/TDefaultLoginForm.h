#pragma once

// The login progress window after a search: draws the login controller and
// ticks it every second until it closes.

#include <QDialog>

class LoginController;
class MessageSink;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

class TDefaultLoginForm : public QDialog {
  Q_OBJECT

 public:
  TDefaultLoginForm(LoginController& controller, MessageSink& messages, bool searchOnly,
                    QWidget* parent = nullptr);

  int runLogin();

 private slots:
  void TimerTimer();
  void btnStopClick();

 private:
  void refresh();
  void reject() override;

  LoginController& controller_;
  MessageSink& messages_;
  QLabel* lblProgress_;
  QProgressBar* progressBar_;
  QTreeWidget* lvDevices_;
  QPushButton* btnStop_;
  QTimer* Timer_;
};
