#pragma once

// "Search IP": one address; OK runs the whole search by address before the
// window closes (the checks and the search are DirectedSearchController's),
// Cancel closes it.

#include <QDialog>

class DirectedSearchController;
class IpAddressEdit;
class QPushButton;

class TSearchIPForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSearchIPForm(DirectedSearchController& controller, QWidget* parent = nullptr);

  IpAddressEdit* ipEdit = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void btnOkClick();

  DirectedSearchController& controller_;
};
