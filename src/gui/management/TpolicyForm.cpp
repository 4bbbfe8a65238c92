/*
 * Edits two rule lists on two tabs, address ranges and filter strings that each lead to a group,
 * while PolicyController holds every value. Each handler follows one pattern. takeFields copies
 * what the widgets currently show into the controller, one controller call does the work, then
 * showFields, showIpRows or showNameRows redraw the widgets from the controller. FormShow opens
 * the controller and draws everything when the program shows the dialog. OK takes the fields,
 * calls the controller's ok() and accepts; Cancel rejects without either.
 */
#include "gui/management/TpolicyForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"
#include "gui/IpAddressEdit.h"
#include "gui/management/CheckedList.h"

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Auto-default is turned off so that these buttons don't become the dialog's default when they
// take focus, which would let Enter press Browse, Add or Delete.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
  auto* made = new QPushButton(caption, parent);
  made->setObjectName(name);
  made->setAutoDefault(false);
  return made;
}

// The group fields are never typed into. They change only through showFields, after a Browse or a
// row selection.
QLineEdit* readOnlyField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setReadOnly(true);
  return field;
}

}  // namespace

TpolicyForm::TpolicyForm(DatabaseManager& database, MessageSink& sink, QWidget* parent)
    : QDialog(parent), controller_(database, sink) {
  setObjectName("TpolicyForm");
  setWindowTitle("Policy");
  resize(520, 420);
  // Kept in a public member, so a caller can assign another chooser before the dialog runs; both
  // Browse buttons and clicks in both group fields call it.
  chooseGroup = TGroupSelectForm::chooser(database, sink, this);

  pages = new QTabWidget(this);
  pages->setObjectName("pages");

  auto* addressPage = new QWidget;
  enablePolicy1Check = new QCheckBox("Enable IP address-based categorizing", addressPage);
  enablePolicy1Check->setObjectName("enablePolicy1Check");
  ipStart = new IpAddressEdit("ipStart", "0.0.0.0", addressPage);
  ipEnd = new IpAddressEdit("ipEnd", "0.0.0.0", addressPage);
  policy1group = readOnlyField("policy1group", addressPage);
  btnBrowse1 = button("btnBrowse1", "Browse group...", addressPage);
  btnAdd1 = button("btnAdd1", "Add", addressPage);
  btnDelete1 = button("btnDelete1", "Delete", addressPage);
  // After the Enable column, the columns follow the order in which showIpRows passes its texts:
  // start, end, then group name.
  policy1Grid = makeCheckedList("policy1Grid", {"Enable", "Start IP", "Enad IP", "Group name"}, addressPage);
  auto* addressFields = new QGridLayout;
  addressFields->addWidget(new QLabel("Start IP:"), 0, 0);
  addressFields->addWidget(ipStart, 0, 1);
  addressFields->addWidget(new QLabel("End IP:"), 0, 2);
  addressFields->addWidget(ipEnd, 0, 3);
  addressFields->addWidget(new QLabel("Group:"), 1, 0);
  addressFields->addWidget(policy1group, 1, 1, 1, 2);
  addressFields->addWidget(btnBrowse1, 1, 3);
  auto* addressButtons = new QHBoxLayout;
  addressButtons->addStretch();
  addressButtons->addWidget(btnAdd1);
  addressButtons->addWidget(btnDelete1);
  auto* addressLayout = new QVBoxLayout(addressPage);
  addressLayout->addWidget(enablePolicy1Check);
  addressLayout->addLayout(addressFields);
  addressLayout->addLayout(addressButtons);
  addressLayout->addWidget(policy1Grid);
  pages->addTab(addressPage, "IP Address");

  auto* namePage = new QWidget;
  enablePolicy2Check = new QCheckBox("Enable device info-based categorizing", namePage);
  enablePolicy2Check->setObjectName("enablePolicy2Check");
  filterString = new QLineEdit(namePage);
  filterString->setObjectName("filterString");
  policy2group = readOnlyField("policy2group", namePage);
  btnBrowse2 = button("btnBrowse2", "Browse group...", namePage);
  btnAdd2 = button("btnAdd2", "Add", namePage);
  btnDelete2 = button("btnDelete2", "Delete", namePage);
  // The columns show the group before the filter string, matching showNameRows, although the input
  // fields above put the filter first.
  policy2Grid = makeCheckedList("policy2Grid", {"Enable", "Group name", "Filter String"}, namePage);
  auto* nameFields = new QGridLayout;
  nameFields->addWidget(new QLabel("Filter String:"), 0, 0);
  nameFields->addWidget(filterString, 0, 1, 1, 2);
  nameFields->addWidget(new QLabel("Group:"), 1, 0);
  nameFields->addWidget(policy2group, 1, 1);
  nameFields->addWidget(btnBrowse2, 1, 2);
  auto* nameButtons = new QHBoxLayout;
  nameButtons->addStretch();
  nameButtons->addWidget(btnAdd2);
  nameButtons->addWidget(btnDelete2);
  auto* nameLayout = new QVBoxLayout(namePage);
  nameLayout->addWidget(enablePolicy2Check);
  nameLayout->addLayout(nameFields);
  nameLayout->addLayout(nameButtons);
  nameLayout->addWidget(policy2Grid);
  pages->addTab(namePage, "Device Name");

  // Fills btnOk and btnCancel through its reference parameters; the connects below need them set.
  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel, false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(buttons);

  // A click in a group field browses like its button.
  policy1group->installEventFilter(this);
  policy2group->installEventFilter(this);
  connect(btnBrowse1, &QPushButton::clicked, this, &TpolicyForm::btnBrowse1Click);
  connect(btnBrowse2, &QPushButton::clicked, this, &TpolicyForm::btnBrowse2Click);
  connect(policy1Grid, &QTreeWidget::itemSelectionChanged, this, &TpolicyForm::policy1GridSelect);
  connect(policy2Grid, &QTreeWidget::itemSelectionChanged, this, &TpolicyForm::policy2GridSelect);
  connect(btnAdd1, &QPushButton::clicked, this, &TpolicyForm::btnAdd1Click);
  connect(btnAdd2, &QPushButton::clicked, this, &TpolicyForm::btnAdd2Click);
  connect(btnDelete1, &QPushButton::clicked, this, &TpolicyForm::btnDelete1Click);
  connect(btnDelete2, &QPushButton::clicked, this, &TpolicyForm::btnDelete2Click);
  // OK is not wired to accept() directly, because btnOkClick must take the fields and call the
  // controller first.
  connect(btnOk, &QPushButton::clicked, this, &TpolicyForm::btnOkClick);
  // Cancel skips takeFields and controller_.ok(), so the switches and row check boxes last shown
  // are not handed over.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TpolicyForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows from the window system, such as a restore after minimizing, are spontaneous. Only a show
  // by the program reloads the controller, so a restore doesn't overwrite unsaved edits.
  if (!event->spontaneous()) FormShow();
}

bool TpolicyForm::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the button release. The event still goes on to the base filter, so the field handles
  // it as usual.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == policy1group) btnBrowse1Click();
    if (watched == policy2group) btnBrowse2Click();
  }
  return QDialog::eventFilter(watched, event);
}

void TpolicyForm::FormShow() {
  controller_.open();
  showFields();
  showIpRows();
  showNameRows();
}

// Every handler calls this first, because the redraw that follows rewrites each widget from the
// controller, and edits made since the last redraw would otherwise be lost. Row check boxes are
// matched by index, which holds because the lists are filled only from ipRows() and nameRows(), in
// their order.
void TpolicyForm::takeFields() {
  PolicyController::Fields& fields = controller_.fields;
  fields.addressPoliciesOn = enablePolicy1Check->isChecked();
  fields.ipStart = ipStart->address();
  fields.ipEnd = ipEnd->address();
  fields.namePoliciesOn = enablePolicy2Check->isChecked();
  fields.filterString = filterString->text().toStdString();
  for (std::size_t row = 0; row < controller_.ipRows().size(); ++row) {
    controller_.setIpRowChecked(row, rowChecked(*policy1Grid, row));
  }
  for (std::size_t row = 0; row < controller_.nameRows().size(); ++row) {
    controller_.setNameRowChecked(row, rowChecked(*policy2Grid, row));
  }
}

void TpolicyForm::showFields() {
  const PolicyController::Fields& fields = controller_.fields;
  enablePolicy1Check->setChecked(fields.addressPoliciesOn);
  ipStart->setAddress(fields.ipStart);
  ipEnd->setAddress(fields.ipEnd);
  policy1group->setText(text(fields.policy1group));
  enablePolicy2Check->setChecked(fields.namePoliciesOn);
  filterString->setText(text(fields.filterString));
  policy2group->setText(text(fields.policy2group));
}

// The whole list is rebuilt from the controller on every call, so a list row's position always
// equals its index in ipRows().
void TpolicyForm::showIpRows() {
  std::vector<CheckedListRow> rows;
  for (const PolicyController::IpRow& row : controller_.ipRows()) {
    rows.push_back({row.checked,
                    {text(row.policy.startText), text(row.policy.endText), text(row.policy.group_name)}});
  }
  fillCheckedList(*policy1Grid, rows);
}

void TpolicyForm::showNameRows() {
  std::vector<CheckedListRow> rows;
  for (const PolicyController::NameRow& row : controller_.nameRows()) {
    rows.push_back({row.checked, {text(row.policy.group_name), text(row.policy.policy_string)}});
  }
  fillCheckedList(*policy2Grid, rows);
}

// Fields are taken before the chooser runs, because showFields afterwards redraws every field, not
// only the group.
void TpolicyForm::btnBrowse1Click() {
  takeFields();
  controller_.takeAddressGroup(chooseGroup());
  showFields();
}

void TpolicyForm::btnBrowse2Click() {
  takeFields();
  controller_.takeNameGroup(chooseGroup());
  showFields();
}

void TpolicyForm::policy1GridSelect() {
  const std::optional<std::size_t> row = selectedRow(*policy1Grid);
  // With nothing selected, for example after the list was refilled, the fields are left as they
  // are.
  if (!row) return;
  takeFields();
  // Passes the row index to the controller, then redraws the fields from whatever it now holds.
  controller_.selectIpRow(*row);
  showFields();
}

void TpolicyForm::policy2GridSelect() {
  const std::optional<std::size_t> row = selectedRow(*policy2Grid);
  if (!row) return;
  takeFields();
  controller_.selectNameRow(*row);
  showFields();
}

void TpolicyForm::btnAdd1Click() {
  takeFields();
  const RangeCheckResult result = controller_.addIpPolicy();
  // When the range is refused, result.focus names the field to correct. For example, a refused
  // start address puts the caret in ipStart and leaves the list as it was.
  if (result.focus == RangeField::start) ipStart->setFocus();
  if (result.focus == RangeField::end) ipEnd->setFocus();
  // The list is redrawn only when the controller reports the range usable.
  if (result.usable) showIpRows();
}

void TpolicyForm::btnAdd2Click() {
  takeFields();
  // The list is redrawn only when the controller reports that a row was added.
  if (controller_.addNamePolicy()) showNameRows();
}

void TpolicyForm::btnDelete1Click() {
  takeFields();
  // The selection is passed as an optional even when empty; the controller decides what an empty
  // one means. Both the rows and the fields are redrawn afterwards.
  controller_.deleteIpRow(selectedRow(*policy1Grid));
  showIpRows();
  showFields();
}

void TpolicyForm::btnDelete2Click() {
  takeFields();
  controller_.deleteNameRow(selectedRow(*policy2Grid));
  showNameRows();
  showFields();
}

void TpolicyForm::btnOkClick() {
  takeFields();
  controller_.ok();
  accept();
}
