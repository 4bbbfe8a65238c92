/*
 * Advanced Options dialog: five text fields on the Search and Connection pages and a
 * search-on-start box on Misc., with every check and save left to an AdvancedOptionsController.
 * Each non-spontaneous show reloads the controller and copies its texts into the fields. OK copies
 * them back, asks the controller to accept, shows any warning, moves focus to the field it names
 * and closes only when it says so. Cancel rejects without passing anything to the controller.
 */
#include "gui/app/TAdvancedForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/MessageSink.h"
#include "common/StringTable.h"

namespace {

// Tab index of the Connection page (Search is 0, Misc. is 2); the constructor and FormShow both
// open the dialog on it.
constexpr int kConnectionPage = 1;

// Adds a 120-pixel-wide line edit as a new form row, with its label looked up in the string table
// by labelId.
QLineEdit* addEdit(QFormLayout& form, const char* name, int labelId) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setMaximumWidth(120);
  form.addRow(stringResource(labelId), edit);
  return edit;
}

}  // namespace

TAdvancedForm::TAdvancedForm(AppSettings& settings, platform::SettingsStore& store, MessageSink& sink,
                             DeviceSettings& running, QWidget* parent)
    : QDialog(parent), sink_(sink), controller_(settings, store, running) {
  setObjectName("TAdvancedForm");
  setWindowTitle("Advanced Options");

  pages = new QTabWidget(this);
  pages->setObjectName("pages");

  auto* searchPage = new QWidget;
  auto* searchForm = new QFormLayout(searchPage);
  edCount = addEdit(*searchForm, "edCount", StringId::retryCountLabel);
  edTime = addEdit(*searchForm, "edTime", StringId::retryIntervalLabel);
  pages->addTab(searchPage, "Search");

  auto* connectionPage = new QWidget;
  auto* connectionForm = new QFormLayout(connectionPage);
  edConnTimeout = addEdit(*connectionForm, "edConnTimeout", StringId::connectionTimeoutLabel);
  edUpgradeTimeout = addEdit(*connectionForm, "edUpgradeTimeout", StringId::upgradeTimeoutLabel);
  protocol_timeout_lbledt = addEdit(*connectionForm, "protocol_timeout_lbledt", StringId::protocolTimeoutLabel);
  pages->addTab(connectionPage, "Connection");

  auto* miscPage = new QWidget;
  auto* miscLayout = new QVBoxLayout(miscPage);
  cbSearchOnStart = new QCheckBox("Search on start", miscPage);
  cbSearchOnStart->setObjectName("cbSearchOnStart");
  miscLayout->addWidget(cbSearchOnStart);
  miscLayout->addStretch();
  pages->addTab(miscPage, "Misc.");

  auto* buttons = new QDialogButtonBox(this);
  BitBtn1 = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  btnCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btnCancel->setObjectName("btnCancel");
  connect(BitBtn1, &QPushButton::clicked, this, &TAdvancedForm::BitBtn1Click);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(buttons);

  // The fields are filled once here; FormShow fills them again on every later programmatic show.
  controller_.load();
  showValues();
  pages->setCurrentIndex(kConnectionPage);
}

// Maps the controller's Edit values to this dialog's widgets, so showValues and BitBtn1Click can
// loop over indexes 0 to kEditCount-1 instead of naming each field.
QLineEdit* TAdvancedForm::edit(AdvancedOptionsController::Edit which) const {
  switch (which) {
    case AdvancedOptionsController::retryCountEdit:
      return edCount;
    case AdvancedOptionsController::retryIntervalEdit:
      return edTime;
    case AdvancedOptionsController::connectionTimeoutEdit:
      return edConnTimeout;
    case AdvancedOptionsController::upgradeTimeoutEdit:
      return edUpgradeTimeout;
    case AdvancedOptionsController::protocolTimeoutEdit:
      return protocol_timeout_lbledt;
  }
  return nullptr;
}

void TAdvancedForm::showValues() {
  for (int index = 0; index < AdvancedOptionsController::kEditCount; ++index) {
    // Relies on the Edit values running from 0 to kEditCount-1 in order.
    const auto which = static_cast<AdvancedOptionsController::Edit>(index);
    edit(which)->setText(QString::fromStdString(controller_.text(which)));
  }
  cbSearchOnStart->setChecked(controller_.searchOnStart());
}

void TAdvancedForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Only shows from show() or exec() reload, so a restore keeps what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TAdvancedForm::FormShow() {
  controller_.load();
  showValues();
  pages->setCurrentIndex(kConnectionPage);
}

void TAdvancedForm::BitBtn1Click() {
  for (int index = 0; index < AdvancedOptionsController::kEditCount; ++index) {
    const auto which = static_cast<AdvancedOptionsController::Edit>(index);
    // Every field is passed, even if unchanged, so the controller judges the whole set at once.
    controller_.setText(which, edit(which)->text().toStdString());
  }
  controller_.setSearchOnStart(cbSearchOnStart->isChecked());

  const AdvancedOptionsController::Outcome outcome = controller_.accept();
  if (!outcome.warning.empty()) sink_.warning(outcome.warning);
  // focusEdit is an Edit index, or negative when no field needs attention. The page holding that
  // edit is made current first, because a widget on a hidden tab cannot take focus.
  if (outcome.focusEdit >= 0) {
    QLineEdit* focused = edit(static_cast<AdvancedOptionsController::Edit>(outcome.focusEdit));
    pages->setCurrentWidget(focused->parentWidget());
    focused->setFocus();
    focused->selectAll();
  }
  // When close is false the dialog stays open with the typed values, so the user can correct them.
  if (outcome.close) accept();
}
