#pragma once

// "Select a category folder": the group tree, the selected group's name,
// OK and Cancel. The fixed entries cannot be chosen (GroupSelectController).

#include <QDialog>
#include <functional>
#include <optional>

#include "management/GroupSelectController.h"

class DatabaseManager;
class GroupTreeModel;
class MessageSink;
class QLineEdit;
class QPushButton;
class QTreeView;

// How a dialog asks the user for a group: none when nothing was chosen.
using GroupChooser = std::function<std::optional<deviceGroupModel>()>;

class TGroupSelectForm : public QDialog {
  Q_OBJECT

 public:
  TGroupSelectForm(const DatabaseManager& database, MessageSink& sink, QWidget* parent = nullptr);

  // Shows the dialog modally; the chosen group, if OK ended it.
  static std::optional<deviceGroupModel> choose(const DatabaseManager& database, MessageSink& sink,
                                                QWidget* parent);
  // A chooser that opens this dialog over `parent`.
  static GroupChooser chooser(const DatabaseManager& database, MessageSink& sink, QWidget* parent);

  bool chosen() const { return controller_.chosen(); }
  std::optional<deviceGroupModel> chosenGroup() const { return controller_.chosenGroup(); }

  // Selects a group's node as a click would.
  void selectGroup(int groupId);

  QTreeView* TreeViewGroupSel = nullptr;
  GroupTreeModel* groupModel = nullptr;
  QLineEdit* pathNAme = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void TreeViewGroupSelChange();
  void btnOkClick();
  void btnCancelClick();

  MessageSink& sink_;
  GroupSelectController controller_;
};
