/*
 * Lets the user pick a group folder. The constructor builds a GroupTreeModel from the database's
 * groups, selects and expands the top group, and keeps a read-only path line in step with the
 * current item. Every change of the current item is passed to the controller, whose path text
 * fills the line. OK accepts only when the controller's ok succeeds; Cancel tells the controller
 * and rejects. choose runs the form modally and returns its chosenGroup, and chooser wraps choose
 * in a callable.
 */
#include "gui/management/TGroupSelectForm.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/DialogButtons.h"
#include "gui/management/GroupTreeModel.h"
#include "management/DatabaseManager.h"

TGroupSelectForm::TGroupSelectForm(const DatabaseManager& database, MessageSink& sink, QWidget* parent)
    : QDialog(parent), sink_(sink), controller_(database) {
  setObjectName("TGroupSelectForm");
  setWindowTitle("Select a category folder");
  resize(300, 360);

  groupModel = new GroupTreeModel(this);
  TreeViewGroupSel = new QTreeView(this);
  TreeViewGroupSel->setObjectName("TreeViewGroupSel");
  TreeViewGroupSel->setHeaderHidden(true);
  TreeViewGroupSel->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeViewGroupSel->setModel(groupModel);

  pathNAme = new QLineEdit(this);
  pathNAme->setObjectName("pathNAme");
  pathNAme->setReadOnly(true);

  QDialogButtonBox* buttons = makeOkCancelButtons(this, btnOk, btnCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TreeViewGroupSel);
  layout->addWidget(pathNAme);
  layout->addWidget(buttons);

  // Drawn from the same groups as the controller's tree, once per opening.
  groupModel->setTree(GroupTree::build(database.groups()));
  // Connected after the model is set, because selectionModel belongs to that model.
  connect(TreeViewGroupSel->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TGroupSelectForm::TreeViewGroupSelChange);
  connect(btnOk, &QPushButton::clicked, this, &TGroupSelectForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TGroupSelectForm::btnCancelClick);

  // The top group starts selected and opened, so its children are visible at once.
  selectGroup(kTopGroupId);
  TreeViewGroupSel->expand(groupModel->indexOfGroup(kTopGroupId));
}

std::optional<deviceGroupModel> TGroupSelectForm::choose(const DatabaseManager& database, MessageSink& sink,
                                                         QWidget* parent) {
  TGroupSelectForm form(database, sink, parent);
  form.exec();
  return form.chosenGroup();
}

GroupChooser TGroupSelectForm::chooser(const DatabaseManager& database, MessageSink& sink, QWidget* parent) {
  // Captures the database and sink by reference, so both must outlive the returned chooser.
  return [&database, &sink, parent] { return choose(database, sink, parent); };
}

void TGroupSelectForm::selectGroup(int groupId) {
  const QModelIndex index = groupModel->indexOfGroup(groupId);
  TreeViewGroupSel->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  // Called directly as well, so the path text updates even when setting the index does not change
  // the current item.
  TreeViewGroupSelChange();
}

void TGroupSelectForm::TreeViewGroupSelChange() {
  const deviceGroupModel* group = groupModel->groupAt(TreeViewGroupSel->currentIndex());
  // An invalid current index clears the controller's selection instead of selecting a group.
  if (group == nullptr) {
    controller_.clearSelection();
  } else {
    controller_.select(group->group_id);
  }
  pathNAme->setText(QString::fromStdString(controller_.pathText()));
}

void TGroupSelectForm::btnOkClick() {
  // When the controller refuses, the window stays open for another choice.
  if (controller_.ok(sink_)) accept();
}

void TGroupSelectForm::btnCancelClick() {
  // The controller is told before the window closes.
  controller_.cancel();
  reject();
}
