/*
 * Shows a ConsoleDeviceList as a Qt table. The model registers itself as the list's observer and
 * unregisters in its destructor. The list calls the observer hooks around each change, and the
 * model turns them into Qt's matching begin and end notifications. Around a sort it records each
 * persistent index with the MAC of its row, then maps every MAC to its new row, so selections
 * follow their devices.
 */
#include "gui/management/ManageDeviceListModel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

ManageDeviceListModel::ManageDeviceListModel(ConsoleDeviceList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  // The list must outlive this model, which clears the observer again on destruction.
  list_.setObserver(this);
}

ManageDeviceListModel::~ManageDeviceListModel() { list_.setObserver(nullptr); }

int ManageDeviceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.rows().size());
}

int ManageDeviceListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ConsoleDeviceList::kColumnCount;
}

QVariant ManageDeviceListModel::data(const QModelIndex& index, int role) const {
  // A row past the end gives an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ConsoleRow& row = list_.rows()[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return QString::fromStdString(row.texts[static_cast<std::size_t>(index.column())]);
  if (role == MacRole) return QString::fromStdString(row.macText());
  // The device icon is shown in the first column only. It is built once, on first use, from the
  // theme or from the style's network drive icon.
  if (role == Qt::DecorationRole && index.column() == 0) {
    static const QIcon device =
        QIcon::fromTheme("network-wireless", qApp->style()->standardIcon(QStyle::SP_DriveNetIcon));
    return device;
  }
  return {};
}

QVariant ManageDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= ConsoleDeviceList::kColumnCount) return {};
  return QString::fromLatin1(ConsoleDeviceList::kCaptions[static_cast<std::size_t>(section)]);
}

// The order is ignored; the list sorts by the column on its own.
void ManageDeviceListModel::sort(int column, Qt::SortOrder) { list_.sortBy(column); }

void ManageDeviceListModel::rowsAboutToBeRemoved(int first, int last) { beginRemoveRows({}, first, last); }
void ManageDeviceListModel::rowsRemoved() { endRemoveRows(); }
void ManageDeviceListModel::rowsAboutToBeAppended(int first, int last) { beginInsertRows({}, first, last); }
void ManageDeviceListModel::rowsAppended() { endInsertRows(); }

void ManageDeviceListModel::rowsRewritten() {
  // Every cell is reported changed, for display text only.
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

void ManageDeviceListModel::rowsAboutToBeSorted() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  sortedIndexes_ = persistentIndexList();
  sortedMacs_.clear();
  // Rows are keyed by MAC, which survives the sort where row numbers do not.
  for (const QModelIndex& at : sortedIndexes_) sortedMacs_ << data(index(at.row(), 0), MacRole).toString();
}

void ManageDeviceListModel::rowsSorted() {
  QModelIndexList moved;
  for (qsizetype i = 0; i < sortedIndexes_.size(); ++i) {
    const int row = list_.rowOf(sortedMacs_.at(i).toStdString());
    // A MAC that rowOf no longer finds (a negative row) gets an invalid index, dropping that
    // persistent index.
    moved << (row < 0 ? QModelIndex() : index(row, sortedIndexes_.at(i).column()));
  }
  changePersistentIndexList(sortedIndexes_, moved);
  // Cleared so that the next sort starts empty.
  sortedIndexes_.clear();
  sortedMacs_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
