/*
 * Grid editor for device credentials. The controller holds the rows and the found devices; every
 * button first copies the edited password cells into it, then lets it add, delete, save or cancel,
 * and rebuilds the grid only when it reports a change. Only password cells are editable, and they
 * are masked both when shown and while edited. The grid is filled once at creation and again on
 * each show, when the device list is also reloaded.
 */
#include "gui/access/TCustomizeZIVPwdForm.h"
#include "gui/ColumnFit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One "*" per character, like every password field; the editor hides it too.
class MaskedPasswordDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Shows as many stars as the text has characters, so an empty password shows nothing.
  QString displayText(const QVariant& value, const QLocale&) const override {
    return QString(value.toString().size(), QChar('*'));
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // An editor that is not a line edit is returned unmasked.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setEchoMode(QLineEdit::Password);
    return editor;
  }
};

QPushButton* makeButton(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Not auto-default, so Enter presses only the explicit default, OK.
  button->setAutoDefault(false);
  return button;
}

QTableWidgetItem* readOnlyItem(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Clears only the editable flag and keeps selection and enabling.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

TCustomizeZIVPwdForm::TCustomizeZIVPwdForm(DeviceRegistry& manager, DeviceCredentials& credentials,
                                           const std::filesystem::path& file, const ScramblingKey& key,
                                           const std::string& utilityPassword, MessageSink& messages,
                                           QWidget* parent)
    : QDialog(parent), controller_(manager, credentials, file, key, utilityPassword, messages) {
  setObjectName("TCustomizeZIVPwdForm");
  setWindowTitle("ZIV Login Options");

  auto* found = new QLabel("Found ZIV device(s):", this);
  cbZIVS = new QComboBox(this);
  cbZIVS->setObjectName("cbZIVS");
  cbZIVS->setEditable(false);
  cbZIVS->setMinimumWidth(260);
  btnAdd = makeButton("btnAdd", "Add", this);

  sg = new QTableWidget(0, 4, this);
  sg->setObjectName("sg");
  sg->setHorizontalHeaderLabels({"Last IP", "Device MAC address", "Username", "Password"});
  sg->verticalHeader()->hide();
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  sg->setSelectionMode(QAbstractItemView::SingleSelection);
  // The delegate is parented to the grid, which deletes it.
  sg->setItemDelegateForColumn(passwordColumn, new MaskedPasswordDelegate(sg));

  btnDel = makeButton("btnDel", "Delete", this);
  btnSave = makeButton("btnSave", "OK", this);
  btnSave->setDefault(true);
  btnCancel = makeButton("btnCancel", "Cancel", this);

  auto* top = new QHBoxLayout;
  top->addWidget(found);
  top->addWidget(cbZIVS, 1);
  top->addWidget(btnAdd);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDel);
  buttons->addStretch(1);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(sg);
  layout->addLayout(buttons);

  connect(btnAdd, &QPushButton::clicked, this, &TCustomizeZIVPwdForm::btnAddClick);
  connect(btnDel, &QPushButton::clicked, this, &TCustomizeZIVPwdForm::btnDelClick);
  connect(btnSave, &QPushButton::clicked, this, &TCustomizeZIVPwdForm::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &TCustomizeZIVPwdForm::btnCancelClick);

  // Runs after the grid exists, because it sizes the grid's columns and fills it.
  FormCreate();
  setFixedSize(560, 340);
}

void TCustomizeZIVPwdForm::FormCreate() {
  // A zero entry would leave its column alone. All four are set here, each raised to its caption
  // width, and the MAC column also to the width of a full MAC text.
  std::vector<int> widths(static_cast<std::size_t>(sg->columnCount()), 0);
  widths[lastIpColumn] = 100;
  widths[macColumn] = 120;
  widths[userNameColumn] = 100;
  widths[passwordColumn] = 200;
  fitColumnWidths(*sg, *sg->horizontalHeader(), widths, macColumn);
  // The controller is created before the first fillGrid reads its rows.
  controller_.create();
  fillGrid();
}

void TCustomizeZIVPwdForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TCustomizeZIVPwdForm::FormShow() {
  controller_.show();
  fillGrid();
  cbZIVS->clear();
  for (const std::string& item : controller_.deviceItems()) cbZIVS->addItem(QString::fromStdString(item));
  // -1 when no device was found, and addDevice then receives that value.
  cbZIVS->setCurrentIndex(cbZIVS->count() > 0 ? 0 : -1);
}

void TCustomizeZIVPwdForm::fillGrid() {
  const auto& rows = controller_.rows();
  // Rows beyond the controller's count are dropped, and setItem replaces every cell of the rest.
  sg->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const CredentialRow& entry = rows[static_cast<std::size_t>(row)];
    sg->setItem(row, lastIpColumn, readOnlyItem(entry.lastIp));
    sg->setItem(row, macColumn, readOnlyItem(entry.mac));
    sg->setItem(row, userNameColumn, readOnlyItem(entry.userName));
    // A plain, editable item, unlike the other three columns.
    sg->setItem(row, passwordColumn, new QTableWidgetItem(QString::fromStdString(entry.password)));
  }
}

void TCustomizeZIVPwdForm::takePasswords() {
  for (int row = 0; row < sg->rowCount(); ++row) {
    const QTableWidgetItem* item = sg->item(row, passwordColumn);
    // A row without a password item counts as an empty password.
    controller_.setPassword(row, item != nullptr ? item->text().toStdString() : std::string());
  }
}

void TCustomizeZIVPwdForm::btnAddClick() {
  // Called before each action so edits survive the grid rebuild.
  takePasswords();
  if (controller_.addDevice(cbZIVS->currentIndex())) fillGrid();
}

void TCustomizeZIVPwdForm::btnDelClick() {
  takePasswords();
  // currentRow is -1 when there is no current row, and it is passed to the controller as is.
  if (controller_.deleteRow(sg->currentRow())) fillGrid();
}

void TCustomizeZIVPwdForm::btnSaveClick() {
  takePasswords();
  // A failed save keeps the dialog open with the grid as edited.
  if (controller_.save()) accept();
}

void TCustomizeZIVPwdForm::btnCancelClick() {
  // Closes only when the controller's cancel returns true.
  if (controller_.cancel()) QDialog::reject();
}

void TCustomizeZIVPwdForm::reject() { btnCancelClick(); }
