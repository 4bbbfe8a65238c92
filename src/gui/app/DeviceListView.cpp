/*
 * A table view over DeviceListModel whose public row numbers are core rows. Selection, focus and
 * top-row queries go through the model's sourceRow()/shownRow(), so callers need not know about
 * the filter. Column widths are applied when a model is set and again after every model reset.
 * Releases of the Up and Down keys and the mouse entering the view are re-emitted as signals.
 */
#include "gui/app/DeviceListView.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

#include "app/DeviceListColumns.h"
#include "gui/ColumnFit.h"
#include "gui/app/DeviceListModel.h"

DeviceListView::DeviceListView(QWidget* parent) : QTableView(parent) {
  setObjectName("DeviceListView");
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setAlternatingRowColors(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height: the font's line height plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
}

void DeviceListView::setDeviceModel(DeviceListModel* model) {
  // Drops every connection from the old model to this view, so its resets no longer resize these
  // columns.
  if (model_ != nullptr) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  setModel(model);
  if (model_ != nullptr) {
    connect(model_, &QAbstractItemModel::modelReset, this, &DeviceListView::applyColumnWidths);
  }
  // The widths are applied at once as well, because setting a model sends no reset signal.
  applyColumnWidths();
}

void DeviceListView::applyColumnWidths() {
  if (model_ == nullptr) return;
  // The model's widths are the least a column gets: one that would cut its
  // caption or a MAC address grows to the fonts in use. A row that appeared
  // is drawn bold, so the MAC is measured bold.
  QFont rowFont = font();
  rowFont.setBold(true);
  const int macWidth = macCellWidth(*this, rowFont);
  const std::vector<std::string> captions = model_->columnCaptions();
  for (int column = 0; column < model_->columnCount(); ++column) {
    const std::string& caption = captions[static_cast<std::size_t>(column)];
    // Each column gets the larger of the model's width and its caption's width, and the MAC column
    // gets at least the bold MAC width. For a model width of 80, a caption width of 95 and a MAC
    // width of 120, the result is 120.
    int width = std::max(model_->columnWidth(column),
                         headerCaptionWidth(*horizontalHeader(), QString::fromStdString(caption)));
    if (caption == DeviceListColumns::kMacLabel) width = std::max(width, macWidth);
    setColumnWidth(column, width);
  }
}

std::vector<int> DeviceListView::selectedRowsInListOrder() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    // Without a device model, the shown row is taken as the core row.
    rows.push_back(model_ != nullptr ? model_->sourceRow(index.row()) : index.row());
  }
  // selectedRows() follows the selection order. Sorting the core rows gives list order, because
  // shown rows are ascending core rows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int DeviceListView::firstSelectedRow() const {
  const std::vector<int> rows = selectedRowsInListOrder();
  return rows.empty() ? -1 : rows.front();
}

void DeviceListView::selectRows(const std::vector<int>& rows) {
  if (selectionModel() == nullptr || model_ == nullptr) return;
  QItemSelection selection;
  for (const int row : rows) {
    const int shown = model_->shownRow(row);
    // Each shown row is selected across all of its columns, and hidden rows are dropped.
    // ClearAndSelect replaces the old selection, so an empty list clears it.
    if (shown >= 0) selection.select(model_->index(shown, 0), model_->index(shown, model_->columnCount() - 1));
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void DeviceListView::focusRow(int row) {
  if (selectionModel() == nullptr) return;
  const int shown = model_ != nullptr ? model_->shownRow(row) : -1;
  const QModelIndex target = shown >= 0 ? model_->index(shown, 0) : QModelIndex();
  // NoUpdate moves only the current index. An invalid index clears it.
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
  if (target.isValid()) scrollTo(target);
}

int DeviceListView::firstVisibleRow() const {
  if (model_ == nullptr || model_->rowCount() == 0) return -1;
  // rowAt(0) is -1 when no row lies under the top pixel; in that case the first shown row is used.
  const int row = rowAt(0);
  return model_->sourceRow(row < 0 ? 0 : row);
}

void DeviceListView::keyReleaseEvent(QKeyEvent* event) {
  QTableView::keyReleaseEvent(event);
  // The base class handles the key first, so the signal fires after the current row has moved.
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) emit arrowKeyReleased();
}

void DeviceListView::enterEvent(QEnterEvent* event) {
  QTableView::enterEvent(event);
  emit mouseEntered();
}
