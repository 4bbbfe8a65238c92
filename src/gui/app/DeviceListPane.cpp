/*
 * Puts a filter field above the device list and keeps the model's filter, the selection and the "N
 * of M" count label in step. Every edit in the field goes through setFilterText. The count is
 * recomputed whenever the model resets or gains, loses or changes rows.
 */
#include "gui/app/DeviceListPane.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/DeviceListFilter.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListView.h"

DeviceListPane::DeviceListPane(DeviceListModel& model, DeviceListView& view, QWidget* parent)
    : QWidget(parent), model_(model), view_(view) {
  setObjectName("DeviceListPane");
  filterField_ = new QLineEdit(this);
  filterField_->setObjectName("ListFilter");
  filterField_->setPlaceholderText("Filter the list (Ctrl+F)");
  filterField_->setClearButtonEnabled(true);
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName("ListFilterCount");
  countLabel_->setVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(filterField_);
  // addWidget reparents the view into the pane, under the field.
  layout->addWidget(&view_);

  connect(filterField_, &QLineEdit::textChanged, this, &DeviceListPane::setFilterText);
  // Rows come and go with searches and refreshes, not only with the filter.
  connect(&model_, &QAbstractItemModel::modelReset, this, &DeviceListPane::showCount);
  connect(&model_, &QAbstractItemModel::rowsInserted, this, &DeviceListPane::showCount);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, &DeviceListPane::showCount);
  connect(&model_, &QAbstractItemModel::dataChanged, this, &DeviceListPane::showCount);
}

void DeviceListPane::setFilterText(const QString& text) {
  // A call from outside only sets the field. Its textChanged signal then comes back with equal
  // text, so the filter is applied once and the field and the filter never disagree.
  if (filterField_->text() != text) {
    filterField_->setText(text);  // comes back here through textChanged
    return;
  }
  // The filter resets the model; the rows still shown keep their selection.
  const std::vector<int> selected = view_.selectedRowsInListOrder();
  model_.setFilterText(text.toStdString());
  view_.selectRows(selected);
  showCount();
}

void DeviceListPane::focusFilter() {
  filterField_->setFocus(Qt::ShortcutFocusReason);
  filterField_->selectAll();
}

void DeviceListPane::showCount() {
  // Without a filter the label is hidden and keeps its old text.
  countLabel_->setVisible(model_.filtered());
  if (!model_.filtered()) return;
  countLabel_->setText(QString::fromStdString(DeviceListFilter::countText(
      static_cast<std::size_t>(model_.rowCount()), static_cast<std::size_t>(model_.totalRowCount()))));
}
