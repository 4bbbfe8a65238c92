#include "gui/operations/TQueryInfoFrom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/StringTable.h"

// Builds a small fixed-size wait dialog with a message and a Stop button. The QueryWaitWindow
// calls map onto the dialog's own modal run, visibility check and close.
TQueryInfoFrom::TQueryInfoFrom(QWidget* parent) : QDialog(parent) {
  setObjectName("TQueryInfoFrom");
  setWindowTitle("Query");
  setFixedSize(351, 95);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  Label1 = new QLabel(QString::fromUtf8(stringResource(StringId::queryingDeviceInfo)), this);
  Label1->setObjectName("Label1");
  btnStop = new QPushButton("Stop", this);
  btnStop->setObjectName("btnStop");
  // With no default or auto-default button, pressing Enter does not trigger Stop.
  btnStop->setAutoDefault(false);
  connect(btnStop, &QPushButton::clicked, this, &TQueryInfoFrom::btnStopClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnStop);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1, 0, Qt::AlignHCenter);
  layout->addLayout(buttons);
  // Escape rejects a QDialog, which closes it like "Stop".
}

// Blocks until close is reached through Stop, Escape or closeWindow.
void TQueryInfoFrom::showModal() { exec(); }

bool TQueryInfoFrom::isShowing() const { return isVisible(); }

void TQueryInfoFrom::closeWindow() { close(); }

void TQueryInfoFrom::btnStopClick() { close(); }
