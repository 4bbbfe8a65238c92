#pragma once

// The group-choosing dialog without the window: the tree it shows, the
// selected group, and OK's refusal of the two fixed entries.

#include <optional>
#include <string>

#include "management/GroupTree.h"

class DatabaseManager;
class MessageSink;

class GroupSelectController {
 public:
  // The tree is built from the groups the database manager holds (the
  // console loads them); the top entry starts selected.
  explicit GroupSelectController(const DatabaseManager& database);

  const GroupTree& tree() const { return tree_; }

  // Selecting a node shows its group's name; an id the tree does not hold
  // clears the selection.
  void select(int groupId);
  void clearSelection();
  std::optional<int> selectedGroupId() const { return selected_; }
  // The text of the read-only field under the tree.
  const std::string& pathText() const { return pathText_; }

  // OK: a user group (id 0 or more) is chosen and the dialog closes (true);
  // the fixed entries or no selection warn "Please select a group." and the
  // dialog stays open.
  bool ok(MessageSink& messages);
  // Cancel: nothing is chosen.
  void cancel() { chosen_ = false; }

  // Whether OK ended the dialog.
  bool chosen() const { return chosen_; }
  // The chosen group's model; none unless OK ended the dialog.
  std::optional<deviceGroupModel> chosenGroup() const;

 private:
  GroupTree tree_;
  std::optional<int> selected_;
  std::string pathText_;
  bool chosen_ = false;
};
