#pragma once

// The console's device list as a Qt table model over the rows the console
// controller keeps; it follows each change as the controller reports it, so
// that the view keeps its selection on the rows that stay.

#include <QAbstractTableModel>

#include "management/ConsoleDeviceList.h"

class ManageDeviceListModel : public QAbstractTableModel, private ConsoleListObserver {
  Q_OBJECT

 public:
  static constexpr int MacRole = Qt::UserRole + 1;

  explicit ManageDeviceListModel(ConsoleDeviceList& list, QObject* parent = nullptr);
  ~ManageDeviceListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Alphabetical, ascending, whatever order is asked.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  void rowsAboutToBeRemoved(int first, int last) override;
  void rowsRemoved() override;
  void rowsAboutToBeAppended(int first, int last) override;
  void rowsAppended() override;
  void rowsRewritten() override;
  void rowsAboutToBeSorted() override;
  void rowsSorted() override;

  ConsoleDeviceList& list_;
  QModelIndexList sortedIndexes_;
  QStringList sortedMacs_;
};
