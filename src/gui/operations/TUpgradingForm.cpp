/*
 * Shows UpgradeController's devices in a list and drives the controller. runUpgrade asks the
 * controller to start, fills the rows, and ticks it on a single-shot timer whose interval is the
 * controller's interval divided by intervalScale_. After each tick, click or check, the status
 * texts, check boxes and Reboot button are refreshed from the controller, and user check changes
 * go back to it. Reboot, Cancel, Escape and the close box end the dialog only once the controller
 * reports a result.
 */
#include "gui/operations/TUpgradingForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "operations/UpgradeController.h"
#include "gui/ColumnFit.h"

namespace {

// Column indices of the list, in the same order as the header labels.
enum Column { colNo, colModel, colIp, colMac, colStatus };

}  // namespace

TUpgradingForm::TUpgradingForm(UpgradeController& controller, MessageSink& messages, QWidget* parent,
                               int intervalScale)
    : QDialog(parent), controller_(controller), messages_(messages), intervalScale_(std::max(1, intervalScale)) {
  setObjectName("TUpgradingForm");
  setWindowTitle("Upgrade");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  lblList = new QLabel("Upgrade List:", this);
  lblList->setObjectName("lblList");
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setHeaderLabels({"No", "Model", "IP", "MAC", "Status"});
  std::vector<int> widths(colStatus + 1, 0);
  widths[colModel] = 100;
  widths[colIp] = 100;
  widths[colMac] = 120;
  widths[colStatus] = 150;
  fitColumnWidths(*ListView, *ListView->header(), widths, colMac);
  connect(ListView, &QTreeWidget::itemClicked, this, &TUpgradingForm::ListViewClick);
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TUpgradingForm::ListViewClick);
  connect(ListView, &QTreeWidget::itemChanged, this, &TUpgradingForm::ListViewItemChanged);

  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnReboot = new QPushButton("Reboot", this);
  btnReboot->setObjectName("btnReboot");
  btnReboot->setDefault(true);
  btnReboot->setEnabled(false);
  connect(btnCancel, &QPushButton::clicked, this, &TUpgradingForm::CancelActionExecute);
  connect(btnReboot, &QPushButton::clicked, this, &TUpgradingForm::btnRebootClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnReboot);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblList);
  layout->addWidget(ListView, 1);
  layout->addLayout(buttons);
  resize(620, 360);

  // Single shot, restarted after each tick: no tick runs while another
  // waits on a question, and the interval follows the controller.
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, &TUpgradingForm::TimerTimer);
}

// Returns false without showing the window if the controller refuses to start. The timer is
// stopped after exec so no tick fires on the closed dialog. Only a result of exactly true counts;
// an empty or false result gives false.
bool TUpgradingForm::runUpgrade() {
  if (!controller_.show(messages_)) return false;
  fill();
  restartTimer();
  exec();
  Timer->stop();
  return controller_.result() == std::optional<bool>(true);
}

// Creates one checkable item per row with its fixed texts, then refresh adds the status and check
// state. refreshing_ covers the item setup so that itemChanged is not sent to the controller.
void TUpgradingForm::fill() {
  refreshing_ = true;
  ListView->clear();
  for (const UpgradeRow& row : controller_.rows()) {
    auto* item = new QTreeWidgetItem(ListView);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setText(colNo, QString::fromStdString(row.number));
    item->setText(colModel, QString::fromStdString(row.modelName));
    item->setText(colIp, QString::fromStdString(row.deviceIp));
    item->setText(colMac, QString::fromStdString(row.macAddr));
  }
  refreshing_ = false;
  refresh();
}

// Walks the list items and controller rows together up to the shorter count, so a length mismatch
// cannot index out of range. refreshing_ is set because setCheckState emits itemChanged.
void TUpgradingForm::refresh() {
  refreshing_ = true;
  const auto& rows = controller_.rows();
  for (int i = 0; i < ListView->topLevelItemCount() && i < static_cast<int>(rows.size()); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    const UpgradeRow& row = rows[static_cast<std::size_t>(i)];
    item->setText(colStatus, QString::fromStdString(row.status));
    item->setCheckState(colNo, row.checked ? Qt::Checked : Qt::Unchecked);
  }
  btnReboot->setEnabled(controller_.rebootEnabled());
  refreshing_ = false;
}

// With the controller's timer off, the timer is not re-armed and ticking stops. Example: a 1000 ms
// interval with intervalScale_ 4 waits 250 ms.
void TUpgradingForm::restartTimer() {
  if (controller_.timerRunning()) Timer->start(controller_.timerIntervalMs() / intervalScale_);
}

void TUpgradingForm::TimerTimer() {
  controller_.tick();
  refresh();
  restartTimer();
}

void TUpgradingForm::ListViewItemChanged(QTreeWidgetItem* item, int column) {
  // Only check changes in the No column reach the controller; an item's position in the list is
  // taken as its row in the controller.
  if (refreshing_ || column != colNo) return;
  controller_.setChecked(static_cast<std::size_t>(ListView->indexOfTopLevelItem(item)),
                         item->checkState(colNo) == Qt::Checked);
}

void TUpgradingForm::ListViewClick() {
  controller_.click();
  refresh();
}

// The dialog stays open when reboot leaves no result.
void TUpgradingForm::btnRebootClick() {
  controller_.reboot(messages_);
  if (!controller_.result()) return;
  Timer->stop();
  accept();
}

// Once a result exists, Cancel just closes. Otherwise the controller decides, and the dialog stays
// open if it sets no result.
void TUpgradingForm::CancelActionExecute() {
  if (controller_.result()) {
    QDialog::reject();
    return;
  }
  controller_.cancel(messages_);
  if (!controller_.result()) return;
  Timer->stop();
  QDialog::reject();
}

// The close box is routed through Cancel. The event is ignored so the window stays, and
// CancelActionExecute closes it when the controller allows.
void TUpgradingForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  CancelActionExecute();
}
