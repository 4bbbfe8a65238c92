/*
 * A modal editor for the main list's column set, with two multi-select boxes: the available labels
 * and the chosen ones in order. The controller holds all of the state, and the widgets are only
 * redrawn from it. Each button copies both boxes' selections into the controller, runs one
 * controller operation, and then refills both boxes from available() and chosen(). Showing the
 * dialog passes the registry's known labels to the controller. OK confirms, emits
 * columnSetConfirmed, rebuilds the main list and accepts. Any close reloads the controller from
 * the main list's current captions.
 */
#include "gui/app/TCustomizeListForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "registry/DeviceRegistry.h"
#include "gui/app/DeviceListModel.h"

namespace {

// Row indices of the selected items, in ascending order, and empty when nothing is selected. They
// are used as positions in the controller's vectors, which holds because fill() adds items in the
// same order as those vectors.
std::vector<int> selectedIndices(const QListWidget& list) {
  std::vector<int> indices;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->isSelected()) indices.push_back(row);
  }
  return indices;
}

// Rebuilds the box from scratch. Each item's selected flag carries the controller's selection over
// the refill, so a moved label stays selected if the controller marks it so.
void fill(QListWidget& list, const std::vector<SelectableLabel>& items) {
  list.clear();
  for (const SelectableLabel& item : items) {
    auto* entry = new QListWidgetItem(QString::fromStdString(item.label), &list);
    entry->setSelected(item.selected);
  }
}

QPushButton* makeButton(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Not auto-default, so a button that has focus does not take Enter; only OK, made the default in
  // the constructor, answers Enter.
  button->setAutoDefault(false);
  return button;
}

QListWidget* makeListBox(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // Extended selection lets Shift and Ctrl pick several labels, so Add, Remove, Up and Down can
  // act on a group at once.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setMinimumSize(170, 220);
  return list;
}

}  // namespace

TCustomizeListForm::TCustomizeListForm(const std::filesystem::path& clistPath, MessageSink& sink,
                                       DeviceRegistry& manager, DeviceListModel& mainList,
                                       QWidget* parent)
    : QDialog(parent), manager_(manager), mainList_(mainList), controller_(clistPath, sink) {
  setObjectName("TCustomizeListForm");
  setWindowTitle("Customize List View");

  lbAll = makeListBox("lbAll", this);
  lbSel = makeListBox("lbSel", this);
  auto* lblAll = new QLabel("Available field:", this);
  lblAll->setBuddy(lbAll);
  auto* lblSel = new QLabel("Show fileds in order:", this);
  lblSel->setBuddy(lbSel);

  btnAdd = makeButton("btnAdd", "Add ->", this);
  btnRemove = makeButton("btnRemove", "<- Remove", this);
  Button3 = makeButton("Button3", "Add All", this);
  Button4 = makeButton("Button4", "Remove All", this);
  Button4->setToolTip("Remove All to recovery default columns");
  dfBtn = makeButton("dfBtn", "Default", this);
  upBtn = makeButton("upBtn", "Up", this);
  downBtn = makeButton("downBtn", "Down", this);
  btnOk = makeButton("btnOk", "OK", this);
  btnOk->setDefault(true);
  btnCancel = makeButton("btnCancel", "Cancel", this);

  auto* moves = new QVBoxLayout;
  moves->addStretch();
  for (QPushButton* button : {btnAdd, btnRemove, Button3, Button4, dfBtn}) moves->addWidget(button);
  moves->addStretch();

  auto* order = new QVBoxLayout;
  order->addStretch();
  order->addWidget(upBtn);
  order->addWidget(downBtn);
  order->addStretch();

  // Row 0 holds the captions and row 1 the lists. The columns are: available labels, move buttons,
  // chosen labels, then Up/Down.
  auto* lists = new QGridLayout;
  lists->addWidget(lblAll, 0, 0);
  lists->addWidget(lbAll, 1, 0);
  lists->addLayout(moves, 1, 1);
  lists->addWidget(lblSel, 0, 2);
  lists->addWidget(lbSel, 1, 2);
  lists->addLayout(order, 1, 3);

  auto* buttons = new QDialogButtonBox(this);
  // The box's accepted and rejected signals are not connected, so the roles only place the
  // buttons. What OK and Cancel do comes from the connections below.
  buttons->addButton(btnOk, QDialogButtonBox::AcceptRole);
  buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addWidget(buttons);

  connect(btnAdd, &QPushButton::clicked, this, &TCustomizeListForm::btnAddClick);
  connect(btnRemove, &QPushButton::clicked, this, &TCustomizeListForm::btnRemoveClick);
  connect(Button3, &QPushButton::clicked, this, &TCustomizeListForm::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TCustomizeListForm::Button4Click);
  connect(dfBtn, &QPushButton::clicked, this, &TCustomizeListForm::dfBtnClick);
  connect(upBtn, &QPushButton::clicked, this, &TCustomizeListForm::upBtnClick);
  connect(downBtn, &QPushButton::clicked, this, &TCustomizeListForm::downBtnClick);
  connect(btnOk, &QPushButton::clicked, this, &TCustomizeListForm::btnOkClick);
  // Cancel skips the controller's confirm, and done() then reloads, which drops the edits.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The controller is filled before any show, so chosenLabels() and applyAtFirstShow() have a set
  // even if the dialog is never opened.
  controller_.load(mainList_.columnCaptions());
  showLists();
}

void TCustomizeListForm::applyAtFirstShow() {
  std::vector<DeviceListColumn> columns = controller_.firstShowColumns();
  // An empty set leaves the main list's columns as they are.
  if (!columns.empty()) mainList_.replaceColumns(std::move(columns));
}

void TCustomizeListForm::done(int result) {
  // The base call first ends exec and hides the dialog. Reloading afterwards discards edits left
  // by Cancel or the close box. After OK it picks up the columns that btnOkClick has just rebuilt.
  QDialog::done(result);
  controller_.load(mainList_.columnCaptions());
  showLists();
}

void TCustomizeListForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TCustomizeListForm::FormShow() {
  // Takes a fresh copy of the registry's labels at every show, so labels learned since the last
  // show become available.
  controller_.show(manager_.knownLabels.copy());
  showLists();
}

void TCustomizeListForm::takeSelections() {
  // Selections exist only in the widgets until they are copied here, so every operation calls this
  // first.
  controller_.selectAvailable(selectedIndices(*lbAll));
  controller_.selectChosen(selectedIndices(*lbSel));
}

void TCustomizeListForm::showLists() {
  fill(*lbAll, controller_.available());
  fill(*lbSel, controller_.chosen());
}

void TCustomizeListForm::btnAddClick() {
  takeSelections();
  controller_.add();
  showLists();
}

void TCustomizeListForm::btnRemoveClick() {
  takeSelections();
  controller_.remove();
  showLists();
}

void TCustomizeListForm::Button3Click() {
  takeSelections();
  controller_.addAll();
  showLists();
}

void TCustomizeListForm::Button4Click() {
  takeSelections();
  controller_.removeAll();
  showLists();
}

void TCustomizeListForm::dfBtnClick() {
  takeSelections();
  controller_.restoreDefault();
  showLists();
}

void TCustomizeListForm::upBtnClick() {
  takeSelections();
  controller_.moveUp();
  showLists();
}

void TCustomizeListForm::downBtnClick() {
  takeSelections();
  controller_.moveDown();
  showLists();
}

void TCustomizeListForm::btnOkClick() {
  takeSelections();
  // When confirm fails, the dialog stays open with its lists unchanged, nothing is emitted and the
  // main list is untouched.
  if (!controller_.confirm()) return;
  emit columnSetConfirmed();
  mainList_.rebuildWithUserColumns(controller_.chosenLabels());
  accept();
}
