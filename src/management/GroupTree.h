#pragma once

// The group tree as the console and the group-choosing dialog show it: the
// fixed top entry "Device Group", "Uncategorized" as its first child, then
// the user's groups under their parents. A plain structure; a Qt model
// draws it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "management/deviceGroupModel.h"

constexpr int kTopGroupId = -1;
constexpr int kUncategorizedGroupId = -2;

struct GroupTreeNode {
  deviceGroupModel group;
  GroupTreeNode* parent = nullptr;
  std::vector<std::unique_ptr<GroupTreeNode>> children;

  // The top node is at depth 0.
  int depth() const;
  // Position among the parent's children; 0 for the top node.
  int indexInParent() const;
  // The nodes below this one, at every depth.
  int descendantCount() const;
};

class GroupTree {
 public:
  // The two entries that frame every tree; they are never stored.
  static deviceGroupModel topEntry();
  static deviceGroupModel uncategorizedEntry();

  // Walks `groups` in ascending id order and places each group with an id
  // of 0 or more under its parent's node. A group whose parent has not been
  // placed by then (a larger id, or a deleted one) is left out. Entries
  // below 0 in `groups` are not placed again.
  static GroupTree build(const std::map<int, deviceGroupModel>& groups);

  const GroupTreeNode& top() const { return *top_; }
  // The node of a group id; null when the tree does not hold it.
  const GroupTreeNode* node(int groupId) const;
  // Pre-order position in the whole tree, the top node being 0; -1 when absent.
  int absoluteIndex(int groupId) const;

  // A new group as it would be added as the last child of `parentId`:
  // level, index among siblings, absolute index and parent filled in. None
  // for a parent that is absent or is "Uncategorized", which has no children.
  std::unique_ptr<deviceGroupModel> childModel(int parentId, const std::string& name) const;

 private:
  std::unique_ptr<GroupTreeNode> top_;
  std::map<int, GroupTreeNode*> nodes_;
};
