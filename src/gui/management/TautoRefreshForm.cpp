/*
 * Runs the Auto Refresh dialog as a view over AutoRefreshController, which holds both the form
 * fields and the list of ranges. Before any controller action takeFields copies every widget and
 * each row's check mark into the controller, and afterwards showFields and showRows copy the
 * controller back, so between events the controller is the only holder of the state. A
 * program-made show calls the controller's show and enables range editing only when rangesEditable
 * allows; a program-made hide calls close and redraws the rows.
 */
#include "gui/management/TautoRefreshForm.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"
#include "gui/IpAddressEdit.h"
#include "gui/management/CheckedList.h"

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

TautoRefreshForm::TautoRefreshForm(DatabaseManager& database, MessageSink& sink, QWidget* parent)
    : QDialog(parent), controller_(database, sink) {
  setObjectName("TautoRefreshForm");
  setWindowTitle("Auto Refresh");
  resize(420, 400);

  enableAutoReFlash = new QCheckBox("Enable auto refresh  ", this);
  enableAutoReFlash->setObjectName("enableAutoReFlash");
  // The 10 is only the text before the first showing; FormShow replaces it with the controller's
  // refreshTime.
  autoRefreshTime = new QLineEdit("10", this);
  autoRefreshTime->setObjectName("autoRefreshTime");
  autoRefreshTime->setMaximumWidth(60);
  enableSearchLan = new QCheckBox("Search LAN", this);
  enableSearchLan->setObjectName("enableSearchLan");
  // Hidden, yet its check state is still read by takeFields and written by showFields, so the
  // controller's searchLan value passes through it unchanged.
  enableSearchLan->setVisible(false);
  auto* intervalRow = new QHBoxLayout;
  intervalRow->addWidget(new QLabel("Refresh interval:"));
  intervalRow->addWidget(autoRefreshTime);
  intervalRow->addWidget(new QLabel("Sec"));
  intervalRow->addStretch();

  maintanceLabel = new QGroupBox("Input an IP range (class C)", this);
  maintanceLabel->setObjectName("maintanceLabel");
  enableIpCheckBox = new QCheckBox("Enable", maintanceLabel);
  enableIpCheckBox->setObjectName("enableIpCheckBox");
  enableIpCheckBox->setChecked(true);
  ipStart = new IpAddressEdit("ipStart", "0.0.0.0", maintanceLabel);
  ipEnd = new IpAddressEdit("ipEnd", "0.0.0.0", maintanceLabel);
  btnAdd = new QPushButton("Add", maintanceLabel);
  btnAdd->setObjectName("btnAdd");
  // Add and Delete are not auto-default, so Enter pressed while either has focus is not taken by
  // that button.
  btnAdd->setAutoDefault(false);
  btnDelete = new QPushButton("Delete", maintanceLabel);
  btnDelete->setObjectName("btnDelete");
  btnDelete->setAutoDefault(false);
  auto* rangeRow = new QHBoxLayout;
  rangeRow->addWidget(enableIpCheckBox);
  rangeRow->addWidget(ipStart);
  rangeRow->addWidget(new QLabel("to"));
  rangeRow->addWidget(ipEnd);
  auto* rangeButtons = new QHBoxLayout;
  rangeButtons->addStretch();
  rangeButtons->addWidget(btnAdd);
  rangeButtons->addWidget(btnDelete);
  auto* rangeLayout = new QVBoxLayout(maintanceLabel);
  rangeLayout->addLayout(rangeRow);
  rangeLayout->addLayout(rangeButtons);

  // The first column carries each row's check mark; list row i stands for row i of
  // controller_.rows(), which takeFields and selectedRow rely on.
  searchRangeView = makeCheckedList("searchRangeView", {"Enable", "Start IP", "Enad IP"}, this);
  // ActionsContextMenu makes a right click pop up the view's actions, here only deleteItem, which
  // is wired to the same handler as the Delete button.
  searchRangeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  deleteItem = new QAction("delete", searchRangeView);
  deleteItem->setObjectName("deleteItem");
  searchRangeView->addAction(deleteItem);

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel, false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(enableAutoReFlash);
  layout->addLayout(intervalRow);
  layout->addWidget(enableSearchLan);
  layout->addWidget(maintanceLabel);
  layout->addWidget(searchRangeView);
  layout->addWidget(buttons);

  // Selecting a row loads it into the fields through searchRangeViewSelect.
  connect(searchRangeView, &QTreeWidget::itemSelectionChanged, this, &TautoRefreshForm::searchRangeViewSelect);
  connect(btnAdd, &QPushButton::clicked, this, &TautoRefreshForm::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TautoRefreshForm::btnDeleteClick);
  connect(deleteItem, &QAction::triggered, this, &TautoRefreshForm::btnDeleteClick);
  connect(btnOk, &QPushButton::clicked, this, &TautoRefreshForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TautoRefreshForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only program-made shows reload from the controller; restoring from minimized keeps the user's
  // edits.
  if (!event->spontaneous()) FormShow();
}

void TautoRefreshForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A hide from the window system, such as minimizing, does not close the controller.
  if (!event->spontaneous()) FormClose();
}

void TautoRefreshForm::FormShow() {
  controller_.show();
  showFields();
  showRows();
  // The range box and the list follow rangesEditable, read after show so it reflects the state
  // just loaded.
  maintanceLabel->setEnabled(controller_.rangesEditable());
  searchRangeView->setEnabled(controller_.rangesEditable());
}

void TautoRefreshForm::FormClose() {
  controller_.close();
  // Rows are redrawn after close so the list shows the controller's rows as close left them,
  // whether OK or Cancel ended the dialog.
  showRows();
}

void TautoRefreshForm::takeFields() {
  AutoRefreshController::Fields& fields = controller_.fields;
  fields.autoRefreshOn = enableAutoReFlash->isChecked();
  fields.refreshTime = autoRefreshTime->text().toStdString();
  fields.searchLan = enableSearchLan->isChecked();
  fields.rangeEnabled = enableIpCheckBox->isChecked();
  fields.ipStart = ipStart->address();
  fields.ipEnd = ipEnd->address();
  // Loops over the controller's row count, so the list must hold at least that many rows; showRows
  // keeps the two counts equal.
  for (std::size_t row = 0; row < controller_.rows().size(); ++row) {
    controller_.setRowChecked(row, rowChecked(*searchRangeView, row));
  }
}

void TautoRefreshForm::showFields() {
  const AutoRefreshController::Fields& fields = controller_.fields;
  enableAutoReFlash->setChecked(fields.autoRefreshOn);
  autoRefreshTime->setText(text(fields.refreshTime));
  enableSearchLan->setChecked(fields.searchLan);
  enableIpCheckBox->setChecked(fields.rangeEnabled);
  ipStart->setAddress(fields.ipStart);
  ipEnd->setAddress(fields.ipEnd);
}

void TautoRefreshForm::showRows() {
  std::vector<CheckedListRow> rows;
  for (const AutoRefreshController::Row& row : controller_.rows()) {
    // Each list row is its check mark plus the start and end addresses as the two text columns.
    rows.push_back({row.checked, {text(row.range.start_ip), text(row.range.end_ip)}});
  }
  fillCheckedList(*searchRangeView, rows);
}

void TautoRefreshForm::searchRangeViewSelect() {
  const std::optional<std::size_t> row = selectedRow(*searchRangeView);
  // A selection change that leaves no row selected is ignored.
  if (!row) return;
  // Current edits are stored first so choosing a row does not drop them, then the controller loads
  // that row and the fields show it.
  takeFields();
  controller_.selectRow(*row);
  showFields();
}

void TautoRefreshForm::btnAddClick() {
  takeFields();
  const RangeCheckResult result = controller_.add();
  // Focus moves to whichever address the check names before deciding whether to go on; an unusable
  // range stops here with the list unchanged.
  if (result.focus == RangeField::start) ipStart->setFocus();
  if (result.focus == RangeField::end) ipEnd->setFocus();
  if (!result.usable) return;
  showRows();
  showFields();
  if (const std::optional<std::size_t> row = controller_.rowToSelect()) {
    // The blocker keeps setCurrentItem from emitting itemSelectionChanged, which would run
    // searchRangeViewSelect and reload the fields from that row right after showFields.
    const QSignalBlocker quiet(searchRangeView);
    searchRangeView->setCurrentItem(searchRangeView->topLevelItem(static_cast<int>(*row)));
  }
}

void TautoRefreshForm::btnDeleteClick() {
  takeFields();
  // deleteRow receives an empty optional when no row is selected; the fields and rows are redrawn
  // either way.
  controller_.deleteRow(selectedRow(*searchRangeView));
  showRows();
  showFields();
}

void TautoRefreshForm::btnOkClick() {
  takeFields();
  // Rows and fields are taken first so ok checks all of them; when ok fails the dialog stays open.
  if (controller_.ok()) accept();
}
