#pragma once

// "Search Range": a start and an end address; OK runs the whole search by
// range before the window closes (the checks and the search are
// DirectedSearchController's), Cancel closes it.

#include <QDialog>

class DirectedSearchController;
class IpAddressEdit;
class QPushButton;

class TSearchRangeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSearchRangeForm(DirectedSearchController& controller, QWidget* parent = nullptr);

  IpAddressEdit* ipStart = nullptr;
  IpAddressEdit* ipEnd = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void btnOkClick();

  DirectedSearchController& controller_;
};
