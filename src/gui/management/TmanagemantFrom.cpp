/*
 * Builds and runs the device management console as a view over a session controller: the group
 * tree on the left, the device table on the right, an alarm bar and a status line. The first
 * showing opens the session, fills the tree and starts a one-second timer whose ticks let the
 * controller update before the status and alarm bar are redrawn. Closing stops the timer, closes
 * the session once and emits closed, which ends runModal's local event loop. Long controller calls
 * receive pump, and commands that change devices, groups or ranges run with the timer stopped.
 */
#include "gui/management/TmanagemantFrom.h"

#include <QApplication>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/MessageSink.h"
#include "gui/ColumnFit.h"
#include "gui/app/TAboutForm.h"
#include "gui/management/GroupNameInputBox.h"
#include "gui/management/GroupTreeModel.h"
#include "gui/management/ManageDeviceListModel.h"
#include "gui/management/TGroupSelectForm.h"
#include "gui/management/TManageDeviceAddForm.h"
#include "gui/management/TPropertySetupFrom.h"
#include "gui/management/TautoRefreshForm.h"
#include "gui/management/TpolicyForm.h"
#include "management/AddGroupController.h"
#include "management/DatabaseManager.h"
#include "management/GroupActions.h"
#include "management/ManagementTexts.h"
#include "platform/DesktopOpener.h"

namespace {

// Tick period of autoRefreshTimer; each tick stops the timer and restarts it after the work, so
// ticks never overlap and the real spacing is one second plus the tick's own time.
constexpr int kRefreshMilliseconds = 1000;

// Prefers the desktop theme's named icon and falls back to the style's standard pixmap when the
// theme lacks it.
QIcon themeIcon(const QString& name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(name, qApp->style()->standardIcon(fallback));
}

}  // namespace

TmanagemantFrom::TmanagemantFrom(ManagementSessionParts parts, platform::DesktopOpener& opener, QWidget* mainWindow,
                                 QWidget* parent)
    : QMainWindow(parent), controller_(parts), opener_(opener), messages_(parts.messages), mainWindow_(mainWindow) {
  setObjectName("managemantFrom");
  setWindowTitle("ZIV Device Managemant");
  resize(1101, 664);
  createActions();
  createMenus();
  createToolBar();
  createClientArea();
  // connectActions must come after the menus, toolbar and client area, since it connects widgets
  // those steps create, such as TreeViewGroup and clearAlertButton.
  connectActions();
  autoRefreshTimer = new QTimer(this);
  autoRefreshTimer->setObjectName("autoRefreshTimer");
  autoRefreshTimer->setInterval(kRefreshMilliseconds);
  // The timer is only created here; showEvent starts it once the session has opened.
  connect(autoRefreshTimer, &QTimer::timeout, this, &TmanagemantFrom::autoRefreshTimerTimer);
}

TmanagemantFrom::~TmanagemantFrom() {
  // A window destroyed without closing still ends its threads.
  // Too late to tell the user that storing failed.
  if (opened_ && !closed_) static_cast<void>(controller_.close([this] { pump(); }));
}

QAction* TmanagemantFrom::makeAction(const char* name, const QString& caption, const QString& icon,
                                     int fallbackIcon) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  // An empty icon name leaves the action without an image, so the fallback is never used for those
  // actions.
  if (!icon.isEmpty()) action->setIcon(themeIcon(icon, static_cast<QStyle::StandardPixmap>(fallbackIcon)));
  return action;
}

void TmanagemantFrom::createActions() {
  AddGroupAction = makeAction("AddGroupAction", "Add Group", "folder-new", QStyle::SP_FileDialogNewFolder);
  DeleteGroupAction = makeAction("DeleteGroupAction", "Delete Group", "edit-delete", QStyle::SP_TrashIcon);
  // ExpandAll, CollapseAll and the two alarm bar actions pass no icon name, so their 0 fallback is
  // never turned into a pixmap.
  ExpandAllAction = makeAction("ExpandAllAction", "&Expand All", "", 0);
  CollapseAllAction = makeAction("CollapseAllAction", "&Collapse All", "", 0);
  ChangeGroupAction = makeAction("ChangeGroupAction", "&Change Group", "go-jump", QStyle::SP_ArrowRight);
  AddDeviceAction = makeAction("AddDeviceAction", "&Add Device", "list-add", QStyle::SP_FileIcon);
  DelDeviceAction = makeAction("DelDeviceAction", "&Del Device", "list-remove", QStyle::SP_DialogDiscardButton);
  AutoRefreshAction = makeAction("AutoRefreshAction", "Auto &Refresh", "view-refresh", QStyle::SP_BrowserReload);
  PolicyAction = makeAction("PolicyAction", "&Policy", "document-properties", QStyle::SP_FileDialogDetailedView);
  PropertyOptionsAction = makeAction("PropertyOptionsAction", "Property &Options", "preferences-system",
                                     QStyle::SP_FileDialogInfoView);
  AboutAction = makeAction("AboutAction", "About...", "help-about", QStyle::SP_MessageBoxInformation);
  UtilityAction = makeAction("UtilityAction", "Ut&ility", "go-home", QStyle::SP_ArrowBack);
  ExitAction = makeAction("ExitAction", "E&xit", "application-exit", QStyle::SP_DialogCloseButton);
  ClearAlarmAction = makeAction("ClearAlarmAction", "C&lear Alarm", "edit-clear", QStyle::SP_DialogResetButton);
  OpenFolderAction = makeAction("OpenFolderAction", "&Open Folder", "folder-open", QStyle::SP_DirOpenIcon);
  ShowAlarmBarAction = makeAction("ShowAlarmBarAction", "Sho&w Alarm Bar", "", 0);
  HideAlarmBarAction = makeAction("HideAlarmBarAction", "H&ide Alarm Bar", "", 0);
}

void TmanagemantFrom::createMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(ExitAction);

  QMenu* edit = menuBar()->addMenu("&Edit");
  QMenu* device = edit->addMenu("Device");
  device->addAction(AddDeviceAction);
  device->addAction(DelDeviceAction);
  QMenu* groups = edit->addMenu("Groups");
  groups->addAction(ExpandAllAction);
  groups->addAction(CollapseAllAction);
  groups->addAction(AddGroupAction);
  groups->addAction(DeleteGroupAction);
  groups->addAction(ChangeGroupAction);
  QMenu* log = edit->addMenu("Log");
  log->addAction(ClearAlarmAction);
  log->addAction(OpenFolderAction);

  QMenu* function = menuBar()->addMenu("F&unction");
  function->addAction(AutoRefreshAction);
  function->addAction(PolicyAction);

  QMenu* view = menuBar()->addMenu("&View");
  view->addAction(ShowAlarmBarAction);
  view->addAction(HideAlarmBarAction);

  QMenu* tool = menuBar()->addMenu("&Tool");
  tool->addAction(PropertyOptionsAction);

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(AboutAction);

  // The popup menus reuse the menu bar's actions, so each command runs the same handler from
  // either place.
  devicePopupMenu = new QMenu(this);
  devicePopupMenu->setObjectName("devicePopupMenu");
  devicePopupMenu->addAction(AddDeviceAction);
  devicePopupMenu->addAction(DelDeviceAction);
  devicePopupMenu->addAction(ChangeGroupAction);

  groupPopupMenu = new QMenu(this);
  groupPopupMenu->setObjectName("groupPopupMenu");
  groupPopupMenu->addAction(AddGroupAction);
  groupPopupMenu->addAction(DeleteGroupAction);
  groupPopupMenu->addAction(CollapseAllAction);
  groupPopupMenu->addAction(ExpandAllAction);
}

QToolButton* TmanagemantFrom::addToolButton(QAction* action, const QString& caption) {
  auto* button = new QToolButton(toolBar);
  // The object name is derived from the action's, e.g. AddGroupAction gives AddGroupButton.
  button->setObjectName(action->objectName().replace("Action", "Button"));
  button->setText(caption);
  button->setIcon(action->icon());
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // 82 by 36, wider or taller where the style's caption under the image needs it.
  button->setMinimumHeight(36);
  button->setIconSize(QSize(16, 16));
  fitToolButtonWidth(*button, 82);
  // The button triggers the action rather than calling the handler, so toolbar, menus and popups
  // share the one connection made in connectActions.
  connect(button, &QToolButton::clicked, action, &QAction::trigger);
  toolBar->addWidget(button);
  return button;
}

void TmanagemantFrom::createToolBar() {
  toolBar = addToolBar("Tools");
  toolBar->setObjectName("toolBar");
  toolBar->setMovable(false);
  addToolButton(AddGroupAction, "Add Group");
  addToolButton(DeleteGroupAction, "Delete Group");
  toolBar->addSeparator();
  addToolButton(ChangeGroupAction, "Change Group");
  addToolButton(AddDeviceAction, "&Add Device");
  addToolButton(DelDeviceAction, "&Del Device");
  addToolButton(AutoRefreshAction, "Auto Refresh");
  addToolButton(PolicyAction, "&Policy");
  toolBar->addSeparator();
  addToolButton(UtilityAction, "Ut&ility");
  addToolButton(ExitAction, "E&xit");
}

void TmanagemantFrom::createClientArea() {
  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* splitter = new QSplitter(Qt::Horizontal, client);
  TreeViewGroup = new QTreeView(splitter);
  TreeViewGroup->setObjectName("TreeViewGroup");
  groupModel = new GroupTreeModel(this);
  TreeViewGroup->setModel(groupModel);
  TreeViewGroup->setHeaderHidden(true);
  TreeViewGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeViewGroup->setSelectionMode(QAbstractItemView::SingleSelection);
  // The filter sits on the viewport, which receives the mouse events; eventFilter uses them for
  // right-click selection, list reload and the group popup.
  TreeViewGroup->viewport()->installEventFilter(this);

  DeviceListView = new QTableView(splitter);
  DeviceListView->setObjectName("DeviceListView");
  // The table model reads the controller's device list and is set before fitColumnWidths so the
  // header has sections to size.
  model_ = new ManageDeviceListModel(controller_.list(), this);
  DeviceListView->setModel(model_);
  DeviceListView->setShowGrid(true);
  DeviceListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  DeviceListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DeviceListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DeviceListView->setIconSize(QSize(16, 16));
  DeviceListView->verticalHeader()->hide();
  DeviceListView->verticalHeader()->setDefaultSectionSize(20);
  // CustomContextMenu makes right clicks emit customContextMenuRequested, which is connected to
  // the device popup menu.
  DeviceListView->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = DeviceListView->horizontalHeader();
  // The fixed widths are the least a column gets: one that would cut its
  // caption or a MAC address grows to the fonts in use.
  fitColumnWidths(*DeviceListView, *header,
                  std::vector<int>(ConsoleDeviceList::kWidths.begin(), ConsoleDeviceList::kWidths.end()),
                  ConsoleDeviceList::kMacColumn);
  header->setStretchLastSection(true);
  header->setSectionsClickable(true);
  splitter->addWidget(TreeViewGroup);
  splitter->addWidget(DeviceListView);
  splitter->setStretchFactor(1, 1);
  // The tree gets 241 pixels and the table the rest of the 1101-pixel starting width; the stretch
  // factor of 1 gives any later growth to the table.
  splitter->setSizes({241, 1101 - 241});
  layout->addWidget(splitter, 1);

  AlertPanel = new QWidget(client);
  AlertPanel->setObjectName("AlertPanel");
  AlertPanel->setFixedHeight(33);
  auto* alert = new QHBoxLayout(AlertPanel);
  alert->setContentsMargins(2, 2, 2, 2);
  clearAlertButton = new QPushButton("C&lear Alarm", AlertPanel);
  clearAlertButton->setObjectName("clearAlertButton");
  downloadLog = new QPushButton("&Open Folder", AlertPanel);
  downloadLog->setObjectName("downloadLog");
  AlertSyslogPanel = new QLabel(AlertPanel);
  AlertSyslogPanel->setObjectName("AlertSyslogPanel");
  AlertSyslogPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  AlertSyslogPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  AlertSyslogPanel->setStyleSheet("color: red;");
  alert->addWidget(clearAlertButton);
  alert->addWidget(downloadLog);
  alert->addWidget(AlertSyslogPanel, 1);
  layout->addWidget(AlertPanel);
  setCentralWidget(client);

  manageStatusBar = new QLabel(this);
  manageStatusBar->setObjectName("manageStatusBar");
  // Stretch 1 lets the status label take the whole width of the status bar.
  statusBar()->addWidget(manageStatusBar, 1);
}

void TmanagemantFrom::connectActions() {
  connect(DelDeviceAction, &QAction::triggered, this, &TmanagemantFrom::DelDeviceActionExecute);
  connect(DeleteGroupAction, &QAction::triggered, this, &TmanagemantFrom::DeleteGroupActionExecute);
  connect(AddGroupAction, &QAction::triggered, this, &TmanagemantFrom::AddGroupActionExecute);
  connect(ChangeGroupAction, &QAction::triggered, this, &TmanagemantFrom::ChangeGroupActionExecute);
  connect(AddDeviceAction, &QAction::triggered, this, &TmanagemantFrom::AddDeviceActionExecute);
  connect(AutoRefreshAction, &QAction::triggered, this, &TmanagemantFrom::AutoRefreshActionExecute);
  connect(PolicyAction, &QAction::triggered, this, &TmanagemantFrom::PolicyActionExecute);
  connect(PropertyOptionsAction, &QAction::triggered, this, &TmanagemantFrom::PropertyOptionsActionExecute);
  connect(ExpandAllAction, &QAction::triggered, TreeViewGroup, &QTreeView::expandAll);
  connect(CollapseAllAction, &QAction::triggered, TreeViewGroup, &QTreeView::collapseAll);
  connect(UtilityAction, &QAction::triggered, this, &TmanagemantFrom::UtilityActionExecute);
  connect(ExitAction, &QAction::triggered, this, &TmanagemantFrom::ExitActionExecute);
  connect(ClearAlarmAction, &QAction::triggered, this, &TmanagemantFrom::clearAlertButtonClick);
  connect(clearAlertButton, &QPushButton::clicked, this, &TmanagemantFrom::clearAlertButtonClick);
  connect(OpenFolderAction, &QAction::triggered, this, &TmanagemantFrom::downloadLogClick);
  connect(downloadLog, &QPushButton::clicked, this, &TmanagemantFrom::downloadLogClick);
  connect(ShowAlarmBarAction, &QAction::triggered, this, &TmanagemantFrom::ShowAlarmBarActionExecute);
  connect(HideAlarmBarAction, &QAction::triggered, this, &TmanagemantFrom::HideAlarmBarActionExecute);
  connect(AboutAction, &QAction::triggered, this, [this] {
    TAboutForm about(this);
    about.exec();
  });
  // Selecting a node expands it and passes its group id to the controller; a selection that
  // becomes empty clears the controller's group.
  connect(TreeViewGroup->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const QModelIndexList selected = TreeViewGroup->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
      controller_.selectGroup(std::nullopt);
      return;
    }
    TreeViewGroup->expand(selected.front());
    controller_.selectGroup(selected.front().data(GroupTreeModel::GroupIdRole).toInt());
  });
  connect(DeviceListView->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { model_->sort(column); });
  connect(DeviceListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { devicePopupMenu->popup(DeviceListView->viewport()->mapToGlobal(at)); });
}

// --- Opening and closing ---------------------------------------------------------

void TmanagemantFrom::runModal() {
  // The main window is hidden while the console is open: closing the
  // console must not count as closing the program's last window.
  const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
  QApplication::setQuitOnLastWindowClosed(false);
  QEventLoop loop;
  // Connected before show, so a close that happens during or right after the first showing still
  // ends the loop.
  connect(this, &TmanagemantFrom::closed, &loop, &QEventLoop::quit);
  setWindowModality(Qt::ApplicationModal);
  show();
  // If the window already closed, closed was emitted before the loop existed and exec would never
  // return, so the loop is skipped.
  if (!closed_) loop.exec();
  // The saved setting is put back once the console has closed.
  QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
}

void TmanagemantFrom::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showing opens the session; later showings, such as after a minimize, only do
  // the base work.
  if (opened_) return;
  opened_ = true;
  if (mainWindow_) {
    // Centers the console over the main window, then hides the main window; closeEvent later gives
    // the main window the console's geometry.
    setGeometry(mainWindow_->geometry().center().x() - width() / 2,
                mainWindow_->geometry().center().y() - height() / 2, width(), height());
    mainWindow_->hide();
  }
  if (const platform::Result opened = controller_.open([this] { pump(); }); !opened) {
    messages_.warning(opened.reason());
    // The close is queued with zero delay so it runs after this show event has returned, not
    // inside it.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  fillTree();
  // The auto refresh form is made once and kept until closeEvent deletes it;
  // AutoRefreshActionExecute also makes it if missing.
  if (autoRefreshForm_ == nullptr) autoRefreshForm_ = new TautoRefreshForm(controller_.database(), messages_, this);
  showAlarmBar();
  showStatus();
  autoRefreshTimer->start();
}

void TmanagemantFrom::closeEvent(QCloseEvent* event) {
  // A second close event is accepted without repeating the shutdown, so the session is closed and
  // closed is emitted only once.
  if (closed_) {
    event->accept();
    return;
  }
  closed_ = true;
  autoRefreshTimer->stop();
  // The kept form is deleted before the session is closed.
  delete autoRefreshForm_;
  autoRefreshForm_ = nullptr;
  if (opened_) {
    // The session is closed only if showEvent ran; a failure to close is shown as a warning.
    if (const platform::Result closed = controller_.close([this] { pump(); }); !closed) messages_.warning(closed.reason());
  }
  // Empties the tree so the model holds no groups from the closed session.
  groupModel->setTree(GroupTree::build({}));
  if (mainWindow_) mainWindow_->setGeometry(geometry());
  event->accept();
  emit closed();
}

void TmanagemantFrom::pump() {
  // The update thread's pass waits for the window thread; user input
  // waits for the console.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
}

// --- Group tree ------------------------------------------------------------------

void TmanagemantFrom::fillTree() {
  // The selected group is read before setTree replaces every node, and reselected only if it still
  // exists; otherwise the controller's selection is cleared.
  const std::optional<int> selected = controller_.selectedGroup();
  groupModel->setTree(GroupTree::build(controller_.database().groups()));
  // Expands the top node so the first level of groups is visible.
  TreeViewGroup->expand(groupModel->index(0, 0));
  if (selected && groupModel->indexOfGroup(*selected).isValid()) {
    selectGroupNode(*selected);
  } else {
    controller_.selectGroup(std::nullopt);
  }
}

void TmanagemantFrom::selectGroupNode(int groupId) {
  const QModelIndex node = groupModel->indexOfGroup(groupId);
  if (!node.isValid()) return;
  TreeViewGroup->scrollTo(node);
  // Setting the current index with ClearAndSelect emits selectionChanged, so the controller
  // receives the group through the handler in connectActions.
  TreeViewGroup->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

void TmanagemantFrom::withTimerPaused(const std::function<void()>& act) {
  const bool running = autoRefreshTimer->isActive();
  autoRefreshTimer->stop();
  act();
  // The timer restarts only if it was running before and the window did not close during act.
  if (running && !closed_) autoRefreshTimer->start();
}

bool TmanagemantFrom::eventFilter(QObject* watched, QEvent* event) {
  // Events for any other object go straight to the base filter.
  if (watched != TreeViewGroup->viewport()) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A non-left press selects the node under the cursor first, so the popup menu and the release
    // handling act on the node that was clicked.
    if (mouse->button() != Qt::LeftButton) {
      const QModelIndex node = TreeViewGroup->indexAt(mouse->position().toPoint());
      if (node.isValid()) TreeViewGroup->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Any release while a node is selected reloads the device list with the timer paused; a
    // non-left release then opens the group popup.
    if (TreeViewGroup->selectionModel()->hasSelection()) refreshListWithUpdatesPaused();
    if (mouse->button() != Qt::LeftButton) groupPopupMenu->popup(mouse->globalPosition().toPoint());
  }
  // The base result is returned so the view still handles the event itself.
  return QMainWindow::eventFilter(watched, event);
}

void TmanagemantFrom::refreshListWithUpdatesPaused() {
  withTimerPaused([this] {
    controller_.refreshListWithUpdatesPaused([this] { pump(); });
    showStatus();
  });
}

// --- Timer, alarm bar, status ----------------------------------------------------

void TmanagemantFrom::autoRefreshTimerTimer() {
  // The tick and redraws run with the timer stopped; it restarts only while the window is open.
  autoRefreshTimer->stop();
  controller_.tick();
  showStatus();
  showAlarmBar();
  if (!closed_) autoRefreshTimer->start();
}

void TmanagemantFrom::showAlarmBar() {
  // Both visibility and text come from the controller's alarm bar, so the panel is only a copy of
  // that state.
  AlertPanel->setVisible(controller_.alarmBar().visible());
  AlertSyslogPanel->setText(QString::fromStdString(controller_.alarmBar().text()));
}

void TmanagemantFrom::showStatus() { manageStatusBar->setText(QString::fromStdString(controller_.statusText())); }

void TmanagemantFrom::clearAlertButtonClick() {
  controller_.clearAlarm();
  showAlarmBar();
}

void TmanagemantFrom::ShowAlarmBarActionExecute() {
  // The flag is kept in the controller's alarm bar, so later ticks that call showAlarmBar keep the
  // panel as chosen.
  controller_.alarmBar().setVisible(true);
  showAlarmBar();
}

void TmanagemantFrom::HideAlarmBarActionExecute() {
  controller_.alarmBar().setVisible(false);
  showAlarmBar();
}

void TmanagemantFrom::downloadLogClick() {
  // A failure to open the log folder is shown as a warning; nothing else changes.
  if (const platform::Result opened = controller_.openLogFolder(opener_); !opened) messages_.warning(opened.reason());
}

// --- Commands --------------------------------------------------------------------

std::vector<int> TmanagemantFrom::selectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : DeviceListView->selectionModel()->selectedRows()) rows.push_back(index.row());
  // Selected rows come in selection order; sorting hands the controller ascending row numbers,
  // e.g. selecting 5 then 2 gives {2, 5}.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TmanagemantFrom::DelDeviceActionExecute() {
  withTimerPaused([this] {
    controller_.deleteDevices(selectedRows(), [this] { pump(); });
    showStatus();
  });
}

void TmanagemantFrom::DeleteGroupActionExecute() {
  withTimerPaused([this] {
    // The tree is rebuilt only when the controller reports success.
    if (!controller_.deleteSelectedGroup([this] { pump(); })) return;
    fillTree();
    showStatus();
  });
}

void TmanagemantFrom::AddGroupActionExecute() {
  withTimerPaused([this] {
    // The name prompt is passed as a callback so the controller decides when to ask; the tree is
    // rebuilt afterwards in every case.
    controller_.addGroup([this] { return GroupNameInputBox::ask(this); }, [this] { pump(); });
    fillTree();
  });
}

void TmanagemantFrom::ChangeGroupActionExecute() {
  DatabaseManager& database = controller_.database();
  // Runs without pausing the timer; the controller receives the sorted selected rows and a chooser
  // that opens the group dialog modally.
  controller_.changeGroup(selectedRows(),
                          [this, &database] { return TGroupSelectForm::choose(database, messages_, this); });
}

void TmanagemantFrom::AddDeviceActionExecute() {
  // A new dialog is made for each use and destroyed when exec returns.
  TManageDeviceAddForm form(controller_.manager(), controller_.database(), messages_, this);
  form.exec();
}

void TmanagemantFrom::runRangeDialog(QDialog& dialog) {
  // Unlike withTimerPaused, the timer restarts whether or not it was running, provided the window
  // is still open; the controller is told before exec and after it returns.
  autoRefreshTimer->stop();
  controller_.rangeDialogOpening();
  dialog.exec();
  controller_.rangeDialogClosed();
  if (!closed_) autoRefreshTimer->start();
}

void TmanagemantFrom::AutoRefreshActionExecute() {
  // The same form is reused across showings; its showEvent reloads the settings and ranges each
  // time.
  if (autoRefreshForm_ == nullptr) autoRefreshForm_ = new TautoRefreshForm(controller_.database(), messages_, this);
  runRangeDialog(*autoRefreshForm_);
}

void TmanagemantFrom::PolicyActionExecute() {
  // The policy dialog is made fresh each time and runs with the same timer and controller
  // bracketing as the auto refresh form.
  TpolicyForm form(controller_.database(), messages_, this);
  runRangeDialog(form);
}

void TmanagemantFrom::PropertyOptionsActionExecute() {
  TPropertySetupFrom form(controller_.database(), messages_, this);
  form.exec();
}

void TmanagemantFrom::UtilityActionExecute() {
  controller_.utility();
  // The controller is told first, then the window closes, and closeEvent closes the session.
  close();
}

void TmanagemantFrom::ExitActionExecute() {
  controller_.exit();
  // Same order as Utility: the controller's exit runs before closeEvent closes the session.
  close();
}

