#pragma once

// The main window's device list: a report view with grid lines, whole-row
// and multi-row selection, read-only, whose column widths come from the
// DeviceListModel on every rebuild.

#include <QTableView>
#include <vector>

class DeviceListModel;

class DeviceListView : public QTableView {
  Q_OBJECT

 public:
  explicit DeviceListView(QWidget* parent = nullptr);

  // Also connects the model's rebuilds to the column widths.
  void setDeviceModel(DeviceListModel* model);
  DeviceListModel* deviceModel() const { return model_; }

  // Rows here are the core's rows (DeviceListRows), whatever the filter
  // hides; the view translates to and from the shown rows.
  // Selected rows, in list order.
  std::vector<int> selectedRowsInListOrder() const;
  // The first selected row, or -1.
  int firstSelectedRow() const;
  // Selects exactly those of `rows` that are shown.
  void selectRows(const std::vector<int>& rows);
  // The row gets the focus (the current row) without changing the
  // selection; -1 (or a hidden row) takes the focus off every row.
  void focusRow(int row);
  // The row at the top of the visible area, or -1 for an empty list.
  int firstVisibleRow() const;

  void applyColumnWidths();

 signals:
  // The Up or Down arrow key was released over the list.
  void arrowKeyReleased();
  // The mouse pointer came over the list.
  void mouseEntered();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  DeviceListModel* model_ = nullptr;
};
