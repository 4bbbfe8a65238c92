/*
 * Keeps the dialog's state over a tree built once from the database's groups. select() either
 * points at a node and copies its group's name into the path text, or clears both. ok() turns the
 * current selection into the chosen group.
 */
#include "management/GroupSelectController.h"

#include "common/MessageSink.h"
#include "management/DatabaseManager.h"
#include "management/ManagementTexts.h"

GroupSelectController::GroupSelectController(const DatabaseManager& database)
    : tree_(GroupTree::build(database.groups())) {
  select(kTopGroupId);
}

void GroupSelectController::select(int groupId) {
  const GroupTreeNode* node = tree_.node(groupId);
  if (node == nullptr) {
    clearSelection();
    return;
  }
  selected_ = groupId;
  pathText_ = node->group.group_name;
}

void GroupSelectController::clearSelection() {
  selected_.reset();
  pathText_.clear();
}

bool GroupSelectController::ok(MessageSink& messages) {
  if (!selected_ || *selected_ < 0) {
    chosen_ = false;
    messages.warning(ManagementText::selectGroup);
    return false;
  }
  chosen_ = true;
  return true;
}

std::optional<deviceGroupModel> GroupSelectController::chosenGroup() const {
  if (!chosen_ || !selected_) return std::nullopt;
  // selected_ only ever holds an id the unchanging tree held when select() ran, so this lookup is
  // never null.
  return tree_.node(*selected_)->group;
}
