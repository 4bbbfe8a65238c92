#pragma once

// The wait window of Refresh and Refresh All: "Querying device info..." and
// a "Stop" button, which is also the Escape button and closes the window.
// The refresh worker closes it on the window thread when it is done.

#include <QDialog>

#include "operations/QueryWaitWindow.h"

class QLabel;
class QPushButton;

class TQueryInfoFrom : public QDialog, public QueryWaitWindow {
  Q_OBJECT

 public:
  explicit TQueryInfoFrom(QWidget* parent = nullptr);

  // QueryWaitWindow, on the window thread.
  void showModal() override;
  bool isShowing() const override;
  void closeWindow() override;

  QLabel* Label1;
  QPushButton* btnStop;

 private slots:
  void btnStopClick();
};
