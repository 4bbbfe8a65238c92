/*
 * Presents the core's device rows to Qt views as a table and shows only the rows the current
 * filter keeps. shown_ holds the kept core row indices in ascending order: model row r is core row
 * shown_[r], and the reverse lookup is a lower_bound on shown_. Rebuilds, column changes, clearing
 * and filter changes each run inside one begin/endResetModel pair and recompute shown_ through
 * refilter(). Appending, refreshing and marking a single row announce only the exact insertion,
 * removal or change. Text, icons and marks are read from the core row on every data() call.
 */
#include "gui/app/DeviceListModel.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

#include <QSize>
#include <algorithm>

#include "gui/PlainText.h"
#include "gui/app/LoginIcons.h"

DeviceListModel::DeviceListModel(DeviceRegistry& manager, QObject* parent)
    : QAbstractTableModel(parent), rows_(manager) {}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invisible root has rows and columns.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.columns().size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  // An index outside the current shape yields an empty value instead of reading past shown_ or the
  // columns.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  const DeviceListRow& row = shownRowData(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      // Column 0 shows the row number and has no tool tip. The cells start at column 1, so column
      // c reads row.cells[c - 1]. A row with fewer cells than columns shows empty text.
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
    case WatchMarkRole:
      return static_cast<int>(row.mark);
    case Qt::FontRole:
      // Appeared rows are bold and missing rows greyed; any other mark keeps the view's defaults.
      return row.mark == DeviceListRowMark::appeared ? QVariant(boldFont()) : QVariant();
    case Qt::ForegroundRole:
      // The palette's own greyed text: readable in the light and the dark theme.
      return row.mark == DeviceListRowMark::missing
                 ? QVariant(QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text))
                 : QVariant();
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
  // The reset brackets both the core change and refilter(), so no view sees shown_ while it still
  // points at the old rows.
  beginResetModel();
  rows_.rebuildWithDefaultColumns();
  refilter();
  endResetModel();
}

void DeviceListModel::rebuildWithUserColumns(const std::vector<std::string>& labels) {
  beginResetModel();
  rows_.rebuildWithUserColumns(labels);
  refilter();
  endResetModel();
}

void DeviceListModel::replaceColumns(std::vector<DeviceListColumn> columns) {
  beginResetModel();
  rows_.replaceColumns(std::move(columns));
  refilter();
  endResetModel();
}

int DeviceListModel::appendRow(std::string_view macText) {
  // The row is made first so that no row is announced for a MAC without one.
  std::optional<DeviceListRow> made = rows_.makeRow(macText);
  if (!made) return -1;
  // The shown rows are shown_, so the core row may be added before the
  // insertion is announced; its number, which the filter sees, comes with it.
  const int source = rows_.pushRow(std::move(*made));
  if (!filter_.matches(rows_.rows()[static_cast<std::size_t>(source)])) return -1;
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  shown_.push_back(source);
  endInsertRows();
  return row;
}

int DeviceListModel::refreshRow(std::string_view macText) {
  const int source = rows_.refreshRow(macText);
  if (source < 0) return -1;
  // A single binary search gives the position for all cases, whether the row is changed, removed
  // or inserted. For shown_ {2,5,9}, source 5 gives row 1, already shown; source 6 gives row 2,
  // and an insert there makes {2,5,6,9}.
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), source);
  const int row = static_cast<int>(at - shown_.begin());
  const bool wasShown = at != shown_.end() && *at == source;
  const bool nowShown = filter_.matches(rows_.rows()[static_cast<std::size_t>(source)]);
  if (wasShown && nowShown) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return row;
  }
  // A row that stops matching is removed. A row that starts matching is inserted at its ordered
  // position.
  if (wasShown) {
    beginRemoveRows(QModelIndex(), row, row);
    shown_.erase(at);
    endRemoveRows();
  } else if (nowShown) {
    beginInsertRows(QModelIndex(), row, row);
    shown_.insert(at, source);
    endInsertRows();
    return row;
  }
  // The row was removed here, or it was hidden and stays hidden.
  return -1;
}

void DeviceListModel::markRow(std::string_view macText, DeviceListRowMark mark) {
  const int source = rows_.markRow(macText, mark);
  if (source < 0) return;
  // For a hidden row only the core mark changes; there is nothing to redraw.
  if (const int row = shownRow(source); row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DeviceListModel::setFilterText(std::string_view text) {
  // The same text causes no reset, so the selection and the scroll position stay.
  if (text == filter_.text()) return;
  beginResetModel();
  filter_ = DeviceListFilter(text);
  refilter();
  endResetModel();
}

// shownRow() and refreshRow() binary-search this list, so they depend on keptRows() returning
// ascending core rows.
void DeviceListModel::refilter() { shown_ = filter_.keptRows(rows_.rows()); }

int DeviceListModel::sourceRow(int shownRow) const {
  if (shownRow < 0 || shownRow >= rowCount()) return -1;
  return shown_[static_cast<std::size_t>(shownRow)];
}

int DeviceListModel::shownRow(int sourceRow) const {
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), sourceRow);
  // Returns -1 for a negative index, for an index past every shown row, and for a core row the
  // filter hides.
  if (sourceRow < 0 || at == shown_.end() || *at != sourceRow) return -1;
  return static_cast<int>(at - shown_.begin());
}

// There is no bounds check here; data() and macOfRow() check the row first.
const DeviceListRow& DeviceListModel::shownRowData(int row) const {
  return rows_.rows()[static_cast<std::size_t>(shown_[static_cast<std::size_t>(row)])];
}

void DeviceListModel::clear() {
  beginResetModel();
  rows_.clear();
  refilter();
  endResetModel();
}

QString DeviceListModel::macOfRow(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return QString::fromStdString(shownRowData(row).macAddr);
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

QFont DeviceListModel::boldFont() {
  QFont font = QGuiApplication::font();
  font.setBold(true);
  return font;
}

QIcon DeviceListModel::loginIcon(int image) const {
  // Any image other than 1 gets the locked icon. Each icon is drawn once and cached in a mutable
  // member, which lets this const method fill it.
  QIcon& icon = image == 1 ? unlockedIcon_ : lockedIcon_;
  if (icon.isNull()) icon = LoginIcons::icon(image == 1);
  return icon;
}
