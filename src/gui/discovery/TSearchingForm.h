#pragma once

// The search progress window: draws the search controller and ticks it on
// its timer until the controller closes.

#include <QDialog>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class SearchController;

class TSearchingForm : public QDialog {
  Q_OBJECT

 public:
  TSearchingForm(SearchController& controller, QWidget* parent = nullptr);

  // Shows modally until the search ends or "Stop" is pressed.
  int runSearch();

 private slots:
  void UpdateTimerTimer();
  void btnStopClick();

 private:
  void refresh();
  void reject() override;

  SearchController& controller_;
  QLabel* lblParam_;
  QTreeWidget* lvFound_;
  QProgressBar* progressBar_;
  QPushButton* btnStop_;
  QTimer* UpdateTimer_;
  std::uint64_t drawnRowsVersion_ = 0;
};
