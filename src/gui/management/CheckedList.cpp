/*
 * Helpers shared by the checked lists. makeCheckedList sets up a flat, single-row-select tree
 * whose columns fit their contents. fillCheckedList rebuilds it from rows with a check box in the
 * first column. selectedRow and rowChecked read it back by row position, which matches the
 * position in the vector that was filled.
 */
#include "gui/management/CheckedList.h"

#include <QHeaderView>

QTreeWidget* makeCheckedList(const char* name, const QStringList& headers, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setHeaderLabels(headers);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return list;
}

void fillCheckedList(QTreeWidget& list, const std::vector<CheckedListRow>& rows) {
  // Signals stay blocked while the rows are cleared and refilled, so no per-row change signals
  // fire from setting check states.
  const QSignalBlocker quiet(list);
  list.clear();
  int number = 1;
  for (const CheckedListRow& row : rows) {
    // The number goes first, ahead of the row's own columns; the first row shows 1.
    auto* item = new QTreeWidgetItem(&list, QStringList{QString::number(number++)} + row.columns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
  }
}

std::optional<std::size_t> selectedRow(const QTreeWidget& list) {
  const QList<QTreeWidgetItem*> selected = list.selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  // Every row is top-level, so its top-level index equals its position in the vector given to
  // fillCheckedList.
  return static_cast<std::size_t>(list.indexOfTopLevelItem(selected.front()));
}

bool rowChecked(const QTreeWidget& list, std::size_t row) {
  const QTreeWidgetItem* item = list.topLevelItem(static_cast<int>(row));
  // A row past the end has no item and reads as unchecked.
  return item != nullptr && item->checkState(0) == Qt::Checked;
}
