#pragma once

// The main device list as a table model over the core's rows: column 0 is
// the row number with the login image, the others the cells. The model
// copies nothing per cell into Qt; a rebuild is one reset.
//
// A filter text hides the rows that do not contain it: the model's rows are
// the shown rows, in list order, and sourceRow()/shownRow() translate
// between them and the core's rows (which the controller works on).

#include <QAbstractTableModel>
#include <QIcon>
#include <string>
#include <string_view>
#include <vector>

#include "app/DeviceListFilter.h"
#include "app/DeviceListRows.h"

class DeviceRegistry;

class DeviceListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The row's MAC text (QString), on every column.
  static constexpr int MacRole = Qt::UserRole + 1;
  // The login image index (int): 1 logged in, 0 otherwise; column 0 only.
  static constexpr int LoginImageRole = Qt::UserRole + 2;
  // The watch mark (int of DeviceListRowMark), on every column. A row that
  // appeared is drawn bold, a row whose device stopped answering greyed.
  static constexpr int WatchMarkRole = Qt::UserRole + 3;

  explicit DeviceListModel(DeviceRegistry& manager, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Display: the caption; SizeHintRole: the column's width in pixels.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Full rebuilds from mainTable, under its lock.
  void rebuildWithDefaultColumns();
  void rebuildWithUserColumns(const std::vector<std::string>& labels);
  // The column set applied at first show; the rows there are stay.
  void replaceColumns(std::vector<DeviceListColumn> columns);
  // A row for a record merged into mainTable later; its shown index, or -1
  // when there is no such record or the filter hides it.
  int appendRow(std::string_view macText);
  // Fills one row again from its record; its shown index, or -1 when absent
  // or hidden. A row that starts or stops matching the filter comes or goes.
  int refreshRow(std::string_view macText);
  // Gives the row of `macText` its watch mark and redraws it.
  void markRow(std::string_view macText, DeviceListRowMark mark);
  void clear();

  // Keeps only the rows containing `text` (one reset); "" shows them all.
  void setFilterText(std::string_view text);
  const std::string& filterText() const { return filter_.text(); }
  bool filtered() const { return !filter_.empty(); }
  int totalRowCount() const { return static_cast<int>(rows_.rowCount()); }
  // Shown row -> core row, -1 when out of range; core row -> shown row, -1
  // when hidden.
  int sourceRow(int shownRow) const;
  int shownRow(int sourceRow) const;
  // The core rows shown, in list order.
  const std::vector<int>& shownRows() const { return shown_; }

  // The shown row of the record, or -1.
  int findRow(std::string_view macText) const { return shownRow(rows_.findRow(macText)); }
  QString macOfRow(int row) const;
  int columnWidth(int column) const;
  std::vector<std::string> columnCaptions() const;

  // The core rows, for the duplicate-address checks, the enabling rules'
  // selection states and the record of a row.
  const DeviceListRows& rows() const { return rows_; }

  // The two login images: 0 locked, 1 unlocked.
  QIcon loginIcon(int image) const;

 private:
  // The application's font, bold: the mark of a row that appeared.
  static QFont boldFont();
  void refilter();
  const DeviceListRow& shownRowData(int row) const;

  DeviceListRows rows_;
  DeviceListFilter filter_;
  std::vector<int> shown_;  // core row indices, ascending
  // Drawn on first use: a model that is never displayed needs no pixmaps.
  mutable QIcon lockedIcon_;
  mutable QIcon unlockedIcon_;
};
