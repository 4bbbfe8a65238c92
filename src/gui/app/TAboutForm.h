#pragma once

// "About ZIV Search Utility": the product name, its version and one more
// fixed line. OK or Escape closes it.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kThirdLine = "Copyright (C) BRELLIC. All rights reserved.";

  explicit TAboutForm(QWidget* parent = nullptr);

  QLabel* lblProductName = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblCopyright = nullptr;
  QPushButton* btnOk = nullptr;
};
