/*
 * A modal choice between the file side and the XRD-07 serial accessory. The port group is enabled
 * only while the accessory radio is checked. Each show by the program relists the serial ports
 * under devFolder_. OK writes the target and port into the shared choice and accepts only when the
 * choice reports complete(); otherwise it warns and stays open.
 */
#include "gui/config_transfer/TImportExportConfirmForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/ImportExportChoice.h"
#include "common/MessageSink.h"
#include "platform/SerialPortNames.h"

namespace {

constexpr char kNoPortWarning[] = "Please select a serial port.";

}  // namespace

TImportExportConfirmForm::TImportExportConfirmForm(ImportExportChoice& choice, MessageSink& messages,
                                                   QWidget* parent, std::filesystem::path devFolder)
    : QDialog(parent), choice_(choice), messages_(messages), devFolder_(std::move(devFolder)) {
  setObjectName("TImportExportConfirmForm");
  setWindowTitle(QString::fromStdString(choice_.caption()));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  rbFile = new QRadioButton(QString::fromStdString(choice_.fileChoiceText()), GroupBox1);
  rbFile->setObjectName("rbFile");
  // The file side is preselected, which is why the port group below starts disabled.
  rbFile->setChecked(true);
  rbXrd07 = new QRadioButton(QString::fromStdString(choice_.xrd07ChoiceText()), GroupBox1);
  rbXrd07->setObjectName("rbXrd07");
  connect(rbFile, &QRadioButton::clicked, this, &TImportExportConfirmForm::rbFileClick);
  connect(rbXrd07, &QRadioButton::clicked, this, &TImportExportConfirmForm::rbXrd07Click);
  auto* choices = new QVBoxLayout(GroupBox1);
  choices->addWidget(rbFile);
  choices->addWidget(rbXrd07);

  GroupBox2 = new QGroupBox(this);
  GroupBox2->setObjectName("GroupBox2");
  Label1 = new QLabel("Serial port", GroupBox2);
  Label1->setObjectName("Label1");
  cbbComPort = new QComboBox(GroupBox2);
  cbbComPort->setObjectName("cbbComPort");
  // Editable with NoInsert: a typed path is read through currentText() but never added to the
  // list.
  cbbComPort->setEditable(true);
  cbbComPort->setInsertPolicy(QComboBox::NoInsert);
  cbbComPort->setMinimumWidth(220);
  Label1->setBuddy(cbbComPort);
  auto* port = new QHBoxLayout(GroupBox2);
  port->addWidget(Label1);
  port->addWidget(cbbComPort, 1);
  GroupBox2->setEnabled(false);

  btn2 = new QPushButton("OK", this);
  btn2->setObjectName("btn2");
  btn2->setDefault(true);
  btn1 = new QPushButton("Cancel", this);
  btn1->setObjectName("btn1");
  // Cancel does not take Enter, so Enter goes to OK.
  btn1->setAutoDefault(false);
  connect(btn2, &QPushButton::clicked, this, &TImportExportConfirmForm::btn2Click);
  connect(btn1, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn2);
  buttons->addWidget(btn1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addLayout(buttons);
  // The window takes the layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TImportExportConfirmForm::runChoice() { return exec() == QDialog::Accepted; }

void TImportExportConfirmForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, for example restoring from minimised. Skipping
  // them keeps a typed port, which FormShow would otherwise clear.
  if (!event->spontaneous()) FormShow();
}

void TImportExportConfirmForm::FormShow() {
  cbbComPort->clear();
  for (const std::string& path : platform::listSerialPorts(devFolder_)) {
    cbbComPort->addItem(QString::fromStdString(path));
  }
  // When no port is found, the combo stays empty unless the user types a path.
  if (cbbComPort->count() > 0) cbbComPort->setCurrentIndex(0);
}

void TImportExportConfirmForm::rbXrd07Click() { GroupBox2->setEnabled(true); }

void TImportExportConfirmForm::rbFileClick() { GroupBox2->setEnabled(false); }

void TImportExportConfirmForm::btn2Click() {
  choice_.target = rbXrd07->isChecked() ? ImportExportChoice::Target::xrd07 : ImportExportChoice::Target::file;
  // The port is trimmed, and the file target always stores an empty port.
  choice_.port = choice_.target == ImportExportChoice::Target::xrd07 ? cbbComPort->currentText().trimmed().toStdString()
                                                                       : std::string();
  if (!choice_.complete()) {
    messages_.warning(kNoPortWarning);
    return;
  }
  accept();
}
