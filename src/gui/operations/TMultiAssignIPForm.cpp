/*
 * Shows the multi-device IP assignment dialog as a view of MultiAssignIpController. The option
 * buttons, start address and grid are redrawn from the controller, and user edits to the grid are
 * forwarded to it. OK copies the sequential flag and start address into the controller and asks it
 * to accept. If it accepts, OK sets a busy cursor and arms a single-shot timer. Each timeout ticks
 * the controller and redraws the grid until the controller's timer stops. The cursor is then
 * restored, and the dialog is accepted if the controller reports it closed. drawingGrid_ keeps the
 * dialog's own redraws from being echoed back as edits.
 */
#include "gui/operations/TMultiAssignIPForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "gui/DialogButtons.h"
#include "gui/IpAddressEdit.h"

namespace {

// The busy cursor of the wait goes before the summary shows.
class CursorRestoringSink : public MessageSink {
 public:
  // Wraps the dialog's sink for one tick: each message first calls restore_, so no box opens under
  // the wait cursor. restore_ is restoreCursor, which does nothing once the cursor is already
  // back.
  CursorRestoringSink(MessageSink& messages, std::function<void()> restore)
      : messages_(messages), restore_(std::move(restore)) {}
  void warning(std::string_view text) override {
    restore_();
    messages_.warning(text);
  }
  void information(std::string_view text) override {
    restore_();
    messages_.information(text);
  }
  bool question(std::string_view text) override {
    restore_();
    return messages_.question(text);
  }
  bool questionTitled(std::string_view text, std::string_view title) override {
    restore_();
    return messages_.questionTitled(text, title);
  }

 private:
  MessageSink& messages_;
  std::function<void()> restore_;
};

// Looks up a string-table entry by id and decodes it as UTF-8 for use as widget text.
QString resource(int id) { return QString::fromUtf8(stringResource(id)); }

// Pixel widths in column order; the array is sized by the column count, so the constructor's loop
// over the columns stays in range.
constexpr int kColumnWidths[kAssignGridColumns] = {40, 100, 85, 85, 85, 100, 120};

// followGrid makes these two columns read-only; the user can edit every other cell in place.
bool isFixedColumn(int column) {
  return column == static_cast<int>(AssignGridColumn::number) || column == static_cast<int>(AssignGridColumn::macAddr);
}

}  // namespace

TMultiAssignIPForm::TMultiAssignIPForm(MultiAssignIpController& controller, MessageSink& messages, QWidget* parent,
                                       int intervalMs)
    : QDialog(parent), controller_(controller), messages_(messages), intervalMs_(intervalMs) {
  setObjectName("TMultiAssignIPForm");
  setWindowTitle("Assign IP(multi)");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* options = new QGroupBox("Settings Options", this);
  rbIP = new QRadioButton(resource(StringId::staticIpAddress), options);
  rbIP->setObjectName("rbIP");
  rbDhcp = new QRadioButton(resource(StringId::dhcpForAll), options);
  rbDhcp->setObjectName("rbDhcp");
  cbIP = new QCheckBox(resource(StringId::assignSequentially), options);
  cbIP->setObjectName("cbIP");
  edIPStart = new IpAddressEdit("edIPStart", "0.0.0.0", options);
  auto* optionsLayout = new QGridLayout(options);
  optionsLayout->addWidget(rbIP, 0, 0);
  optionsLayout->addWidget(rbDhcp, 0, 1);
  optionsLayout->addWidget(cbIP, 1, 0);
  optionsLayout->addWidget(edIPStart, 1, 1);

  auto* listLabel = new QLabel("ZIV list:", this);
  sgIP = new QTableWidget(0, kAssignGridColumns, this);
  sgIP->setObjectName("sgIP");
  QStringList titles;
  for (int column = 0; column < kAssignGridColumns; ++column) {
    titles << QString::fromStdString(MultiAssignIpController::columnTitle(static_cast<AssignGridColumn>(column)));
    sgIP->setColumnWidth(column, kColumnWidths[column]);
  }
  sgIP->setHorizontalHeaderLabels(titles);
  sgIP->verticalHeader()->hide();

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(options);
  layout->addWidget(listLabel);
  layout->addWidget(sgIP);
  layout->addWidget(buttons);
  resize(660, 360);

  // Stopped at start, and while a tick runs.
  Timer = new QTimer(this);
  Timer->setObjectName("Timer");
  Timer->setSingleShot(true);

  connect(rbIP, &QRadioButton::clicked, this, &TMultiAssignIPForm::rbIPClick);
  connect(rbDhcp, &QRadioButton::clicked, this, &TMultiAssignIPForm::rbDhcpClick);
  connect(btnOk, &QPushButton::clicked, this, &TMultiAssignIPForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer, &QTimer::timeout, this, &TMultiAssignIPForm::TimerTimer);
  connect(sgIP, &QTableWidget::cellChanged, this, &TMultiAssignIPForm::sgIPCellChanged);
  // The first draw happens here, after cellChanged is connected. followGrid's drawingGrid_ flag
  // keeps the cells it fills from reaching setCell.
  FormShow();
}

// If the dialog is destroyed during a wait, this restores the override cursor so the application
// is not left showing the busy cursor.
TMultiAssignIPForm::~TMultiAssignIPForm() { restoreCursor(); }

void TMultiAssignIPForm::FormShow() {
  edIPStart->setAddress(controller_.startAddress());
  cbIP->setChecked(controller_.sequential());
  followOptions();
  followGrid();
}

void TMultiAssignIPForm::rbIPClick() {
  controller_.rbIPClick();
  followOptions();
}

void TMultiAssignIPForm::rbDhcpClick() {
  controller_.rbDhcpClick();
  followOptions();
}

// Both radio buttons are set from the controller's state, not from the click, so they always show
// what the controller decided. The check box, start address and grid are enabled only when the
// controller reports the grid enabled.
void TMultiAssignIPForm::followOptions() {
  const bool staticIp = controller_.staticIp();
  rbIP->setChecked(staticIp);
  rbDhcp->setChecked(!staticIp);
  cbIP->setEnabled(controller_.gridEnabled());
  edIPStart->setEnabled(controller_.gridEnabled());
  sgIP->setEnabled(controller_.gridEnabled());
}

// Replaces every cell with a fresh item built from the controller's rows. Each setItem emits
// cellChanged, which sgIPCellChanged ignores while drawingGrid_ is set.
void TMultiAssignIPForm::followGrid() {
  drawingGrid_ = true;
  const std::vector<AssignGridRow>& rows = controller_.rows();
  sgIP->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    for (int column = 0; column < kAssignGridColumns; ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[row].cells[column]));
      if (isFixedColumn(column)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      sgIP->setItem(row, column, item);
    }
  }
  drawingGrid_ = false;
}

// Row and column are passed on unchanged, so the grid's column order must match AssignGridColumn,
// as the constructor lays it out.
void TMultiAssignIPForm::sgIPCellChanged(int row, int column) {
  if (drawingGrid_) return;
  controller_.setCell(static_cast<std::size_t>(row), static_cast<AssignGridColumn>(column),
                      sgIP->item(row, column)->text().toStdString());
}

// The check box and start address reach the controller only here, not on each change. If ok
// refuses, nothing is redrawn and no wait starts.
void TMultiAssignIPForm::btnOkClick() {
  controller_.setSequential(cbIP->isChecked());
  controller_.setStartAddress(edIPStart->address());
  if (!controller_.ok(messages_)) return;
  followGrid();
  // Each setOverrideCursor needs its own restore, so the flag stops a second OK during a wait from
  // stacking a second cursor.
  if (!busyCursor_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor_ = true;
  }
  Timer->start(intervalMs_);
}

// The sink lives only for this tick. While the controller keeps its timer running, the next tick
// is armed after the redraw. Otherwise the cursor is restored, which is harmless if a message
// already restored it. The dialog closes only when the controller reports closed; if not, it stays
// open for another OK.
void TMultiAssignIPForm::TimerTimer() {
  CursorRestoringSink messages(messages_, [this] { restoreCursor(); });
  controller_.tick(messages);
  followGrid();
  if (controller_.timerRunning()) {
    Timer->start(intervalMs_);
    return;
  }
  restoreCursor();
  if (controller_.closed()) accept();
}

// Restores only a cursor this dialog set, which keeps the application's override-cursor stack
// balanced.
void TMultiAssignIPForm::restoreCursor() {
  if (!busyCursor_) return;
  QApplication::restoreOverrideCursor();
  busyCursor_ = false;
}
