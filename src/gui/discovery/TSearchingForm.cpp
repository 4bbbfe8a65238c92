/*
 * Builds the search progress window and drives it from a SearchController. runSearch shows the
 * controller, draws it and starts a single-shot timer, then enters the modal loop. Each timeout
 * ticks the controller, redraws, and starts the timer again while the controller reports it
 * running; the window accepts once the controller is closed. Stop and Esc both stop the controller
 * and close at once. The found list is rebuilt only when the controller's rows version has moved
 * since the last draw.
 */
#include "gui/discovery/TSearchingForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "discovery/SearchController.h"

TSearchingForm::TSearchingForm(SearchController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setWindowTitle("Search");
  setObjectName("TSearchingForm");
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel("Seaching for ZIV", this);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);
  layout->addWidget(new QLabel("Found ZIV list:", this));

  lvFound_ = new QTreeWidget(this);
  lvFound_->setObjectName("lvFound");
  lvFound_->setRootIsDecorated(false);
  lvFound_->setSelectionMode(QAbstractItemView::NoSelection);
  QStringList captions;
  for (const FoundListColumn& column : foundListColumns) captions << column.caption;
  lvFound_->setHeaderLabels(captions);
  // Only columns with a positive width in foundListColumns get one; the others keep the view's
  // default.
  for (int i = 0; i < static_cast<int>(std::size(foundListColumns)); ++i) {
    if (foundListColumns[i].width > 0) lvFound_->setColumnWidth(i, foundListColumns[i].width);
  }
  // The number column is set to 40 whatever foundListColumns gives it.
  lvFound_->setColumnWidth(0, 40);
  layout->addWidget(lvFound_, 1);

  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  layout->addWidget(progressBar_);
  lblParam_ = new QLabel(this);
  lblParam_->setObjectName("lblParam");
  layout->addWidget(lblParam_);

  btnStop_ = new QPushButton("Stop", this);
  btnStop_->setObjectName("btnStop");
  btnStop_->setEnabled(false);
  layout->addWidget(btnStop_, 0, Qt::AlignRight);
  connect(btnStop_, &QPushButton::clicked, this, &TSearchingForm::btnStopClick);

  UpdateTimer_ = new QTimer(this);
  // Single-shot, so the next tick starts only after a tick and its redraw have finished.
  UpdateTimer_->setSingleShot(true);
  connect(UpdateTimer_, &QTimer::timeout, this, &TSearchingForm::UpdateTimerTimer);
  resize(600, 360);
}

int TSearchingForm::runSearch() {
  controller_.show();
  refresh();
  // The interval is read from the controller each time the timer starts, here and after every
  // tick.
  UpdateTimer_->start(controller_.timerIntervalMs());
  return exec();
}

void TSearchingForm::UpdateTimerTimer() {
  controller_.tick();
  refresh();
  // Checked after refresh, so the last rows are drawn before the window accepts.
  if (controller_.closed()) {
    accept();
    return;
  }
  if (controller_.timerRunning()) UpdateTimer_->start(controller_.timerIntervalMs());
}

// Stop and Esc share one path.
void TSearchingForm::btnStopClick() { reject(); }

void TSearchingForm::reject() {
  // Stopped before the controller, so no tick runs on a stopped search; the window then closes
  // whatever the controller reports.
  UpdateTimer_->stop();
  controller_.stop();
  QDialog::reject();
}

void TSearchingForm::refresh() {
  progressBar_->setValue(controller_.progress());
  lblParam_->setText(QString::fromStdString(controller_.parameterText()));
  btnStop_->setEnabled(controller_.stopEnabled());
  // Redrawn on any change of the rows, not only of their number: a device
  // that answers with a new address keeps its row.
  if (drawnRowsVersion_ == controller_.rowsVersion()) return;
  // The version is stored before drawing; for example, if the controller moves from version 3 to
  // 4, one redraw happens, and later ticks at 4 skip it.
  drawnRowsVersion_ = controller_.rowsVersion();
  lvFound_->clear();
  QList<QTreeWidgetItem*> items;
  for (const FoundDeviceRow& row : controller_.rows()) {
    items << new QTreeWidgetItem(QStringList{QString::number(row.number), QString::fromStdString(row.modelName),
                                             QString::fromStdString(row.deviceIp),
                                             QString::fromStdString(row.macAddr),
                                             QString::fromStdString(row.netMask)});
  }
  // All rows are added in one call, not one at a time.
  lvFound_->addTopLevelItems(items);
}
