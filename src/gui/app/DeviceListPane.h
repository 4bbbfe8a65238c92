#pragma once

// The main window's centre: a filter field above the device list. Typing in
// the field hides the rows that do not contain the text; the rows still
// shown keep their selection. While a filter is set the pane reports
// "N of M devices" for the status bar.

#include <QWidget>

class DeviceListModel;
class DeviceListView;
class QLabel;
class QLineEdit;

class DeviceListPane : public QWidget {
  Q_OBJECT

 public:
  DeviceListPane(DeviceListModel& model, DeviceListView& view, QWidget* parent = nullptr);

  QLineEdit* filterField() const { return filterField_; }
  // "N of M devices" while a filter is set; hidden otherwise. Owned by the
  // pane, placed by the window (in its status bar).
  QLabel* countLabel() const { return countLabel_; }

  void setFilterText(const QString& text);
  // Ctrl+F: the field gets the focus with its text selected.
  void focusFilter();

 private:
  void showCount();

  DeviceListModel& model_;
  DeviceListView& view_;
  QLineEdit* filterField_ = nullptr;
  QLabel* countLabel_ = nullptr;
};
