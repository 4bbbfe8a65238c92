#pragma once

// The lists of the policy and Auto Refresh dialogs: one row per stored
// entry, a check box and the row number in the first column.

#include <QStringList>
#include <QTreeWidget>
#include <optional>
#include <vector>

struct CheckedListRow {
  bool checked = false;
  QStringList columns;  // the columns after the first
};

QTreeWidget* makeCheckedList(const char* name, const QStringList& headers, QWidget* parent);
// Replaces every row; the first column shows the row number from 1.
void fillCheckedList(QTreeWidget& list, const std::vector<CheckedListRow>& rows);
std::optional<std::size_t> selectedRow(const QTreeWidget& list);
bool rowChecked(const QTreeWidget& list, std::size_t row);
