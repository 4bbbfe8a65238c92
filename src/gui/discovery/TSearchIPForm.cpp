/*
 * Asks for one address. OK passes it to DirectedSearchController::searchAddress along with a
 * callback that hides this window, and the window closes only when the returned outcome says so.
 */
#include "gui/discovery/TSearchIPForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DirectedSearchController.h"
#include "gui/DialogButtons.h"
#include "gui/IpAddressEdit.h"

TSearchIPForm::TSearchIPForm(DirectedSearchController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setObjectName("TSearchIPForm");
  setWindowTitle("Search IP");

  // Opens with this address already filled in.
  ipEdit = new IpAddressEdit("ipEdit", "192.168.127.155", this);
  // btnOk and btnCancel are set by this call, so the connects below must come after it.
  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);
  connect(btnOk, &QPushButton::clicked, this, &TSearchIPForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Input an IP", this));
  layout->addWidget(ipEdit);
  layout->addWidget(buttons);
}

void TSearchIPForm::btnOkClick() {
  // Hidden while the progress and login windows show; it closes after them.
  const DirectedSearchController::Outcome outcome = controller_.searchAddress(ipEdit->address(), [this] { hide(); });
  if (outcome.close) {
    accept();
    return;
  }
  // The window stays open, so focus returns to the address for it to be corrected.
  ipEdit->setFocus();
}
