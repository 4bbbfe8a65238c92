#include "gui/app/DeviceListModel.h"

#include <QFont>
#include <QFontMetrics>

#include <QSize>

#include "gui/PlainText.h"
#include "gui/app/LoginIcons.h"

DeviceListModel::DeviceListModel(SearchManager& manager, QObject* parent)
    : QAbstractTableModel(parent), rows_(manager) {}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.rowCount());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.columns().size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  const DeviceListRow& row = rows_.rows()[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      if (index.column() == 0) return role == Qt::DisplayRole ? QVariant(row.number) : QVariant();
      const auto cell = static_cast<std::size_t>(index.column() - 1);
      const QString text = cell < row.cells.size() ? QString::fromStdString(row.cells[cell]) : QString();
      // Cells are drawn as plain text; a tool tip would take markup as such.
      return role == Qt::ToolTipRole ? plainToolTip(text) : text;
    }
    case Qt::DecorationRole:
      return index.column() == 0 ? QVariant(loginIcon(row.loginImage)) : QVariant();
    case LoginImageRole:
      return index.column() == 0 ? QVariant(row.loginImage) : QVariant();
    case MacRole:
      return QString::fromStdString(row.macAddr);
    default:
      return {};
  }
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const DeviceListColumn& column = rows_.columns()[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return QString::fromStdString(column.caption);
  // The height must stay the header's own: a 0 here would fold the header away.
  if (role == Qt::SizeHintRole) return QSize(column.width, QFontMetrics(QFont()).height() + 8);
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void DeviceListModel::rebuildWithDefaultColumns() {
  beginResetModel();
  rows_.rebuildWithDefaultColumns();
  endResetModel();
}

void DeviceListModel::rebuildWithUserColumns(const std::vector<std::string>& labels) {
  beginResetModel();
  rows_.rebuildWithUserColumns(labels);
  endResetModel();
}

void DeviceListModel::replaceColumns(std::vector<DeviceListColumn> columns) {
  beginResetModel();
  rows_.replaceColumns(std::move(columns));
  endResetModel();
}

int DeviceListModel::appendRow(std::string_view macText) {
  // The row is made first so that no row is announced for a MAC without one.
  std::optional<DeviceListRow> made = rows_.makeRow(macText);
  if (!made) return -1;
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  rows_.pushRow(std::move(*made));
  endInsertRows();
  return row;
}

int DeviceListModel::refreshRow(std::string_view macText) {
  const int row = rows_.refreshRow(macText);
  if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  return row;
}

void DeviceListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

QString DeviceListModel::macOfRow(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return QString::fromStdString(rows_.rows()[static_cast<std::size_t>(row)].macAddr);
}

int DeviceListModel::columnWidth(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  return rows_.columns()[static_cast<std::size_t>(column)].width;
}

std::vector<std::string> DeviceListModel::columnCaptions() const {
  std::vector<std::string> captions;
  for (const DeviceListColumn& column : rows_.columns()) captions.push_back(column.caption);
  return captions;
}

QIcon DeviceListModel::loginIcon(int image) const {
  QIcon& icon = image == 1 ? unlockedIcon_ : lockedIcon_;
  if (icon.isNull()) icon = LoginIcons::icon(image == 1);
  return icon;
}
