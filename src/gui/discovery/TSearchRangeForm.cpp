/*
 * Asks for a start and an end address. OK passes both to DirectedSearchController::searchRange
 * along with a callback that hides this window. The outcome either closes the window or names
 * which field to focus for correction.
 */
#include "gui/discovery/TSearchRangeForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DirectedSearchController.h"
#include "gui/DialogButtons.h"
#include "gui/IpAddressEdit.h"

TSearchRangeForm::TSearchRangeForm(DirectedSearchController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName("TSearchRangeForm");
  setWindowTitle("Search Range");

  // The defaults cover one class C block, from .1 to .254.
  ipStart = new IpAddressEdit("ipStart", "192.168.127.1", this);
  ipEnd = new IpAddressEdit("ipEnd", "192.168.127.254", this);
  auto* addresses = new QHBoxLayout;
  addresses->addWidget(ipStart);
  addresses->addWidget(new QLabel("to", this));
  addresses->addWidget(ipEnd);

  // btnOk and btnCancel are set by this call, so the connects below must come after it.
  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TSearchRangeForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Input an IP Range (class C)", this));
  layout->addLayout(addresses);
  layout->addWidget(buttons);
}

void TSearchRangeForm::btnOkClick() {
  // Hidden while the progress and login windows show; it closes after them.
  const DirectedSearchController::Outcome outcome =
      controller_.searchRange(ipStart->address(), ipEnd->address(), [this] { hide(); });
  if (outcome.close) {
    accept();
    return;
  }
  // Focus moves only to the field the outcome names; when it names neither, focus stays where it
  // was.
  if (outcome.focus == AddressField::start) ipStart->setFocus();
  if (outcome.focus == AddressField::end) ipEnd->setFocus();
}
