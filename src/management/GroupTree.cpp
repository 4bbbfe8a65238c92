/*
 * Builds the group tree and answers position questions about it. The tree owns its nodes: each
 * node is held by its parent's children vector and the top node by top_, while nodes_ is an id
 * index of plain pointers into them. Counting walks parent links or children, and childModel()
 * combines those counts to place a new last child.
 */
#include "management/GroupTree.h"

#include <algorithm>

#include "management/ManagementTexts.h"

namespace {

// Pre-order search from `from`; `position` counts each visited node and carries across sibling
// subtrees. Returns the wanted node's count, or -1 when it is not under `from`.
int countPreOrder(const GroupTreeNode& from, const GroupTreeNode* wanted, int& position) {
  if (&from == wanted) return position;
  for (const auto& child : from.children) {
    ++position;
    if (const int found = countPreOrder(*child, wanted, position); found >= 0) return found;
  }
  return -1;
}

}  // namespace

int GroupTreeNode::depth() const {
  int level = 0;
  for (const GroupTreeNode* above = parent; above != nullptr; above = above->parent) ++level;
  return level;
}

// A node with a parent is always among that parent's children, so find_if stops before the end.
int GroupTreeNode::indexInParent() const {
  if (parent == nullptr) return 0;
  const auto& siblings = parent->children;
  const auto found =
      std::find_if(siblings.begin(), siblings.end(), [this](const auto& sibling) { return sibling.get() == this; });
  return static_cast<int>(found - siblings.begin());
}

int GroupTreeNode::descendantCount() const {
  int count = 0;
  for (const auto& child : children) count += 1 + child->descendantCount();
  return count;
}

namespace {

// The two entries that are in every tree and in no database.
deviceGroupModel fixedEntry(int id, const std::string& name, int absoluteIndex) {
  deviceGroupModel model;
  model.group_id = id;
  model.group_name = name;
  model.group_level = 0;
  model.group_AbsoluteIndex = absoluteIndex;
  model.group_parent = -1;
  return model;
}

}  // namespace

deviceGroupModel GroupTree::topEntry() { return fixedEntry(kTopGroupId, ManagementText::topEntry, -1); }

deviceGroupModel GroupTree::uncategorizedEntry() {
  return fixedEntry(kUncategorizedGroupId, ManagementText::uncategorized, -2);
}

GroupTree GroupTree::build(const std::map<int, deviceGroupModel>& groups) {
  GroupTree tree;
  tree.top_ = std::make_unique<GroupTreeNode>();
  tree.top_->group = topEntry();
  tree.nodes_[kTopGroupId] = tree.top_.get();
  auto uncategorized = std::make_unique<GroupTreeNode>();
  uncategorized->group = uncategorizedEntry();
  uncategorized->parent = tree.top_.get();
  tree.nodes_[kUncategorizedGroupId] = uncategorized.get();
  tree.top_->children.push_back(std::move(uncategorized));

  // Parent -1 puts a group directly under the top node. The lookup also accepts -2, which would
  // place a group under Uncategorized.
  for (const auto& [id, group] : groups) {
    if (id < 0) continue;
    const auto parent = tree.nodes_.find(group.group_parent);
    if (parent == tree.nodes_.end()) continue;
    auto node = std::make_unique<GroupTreeNode>();
    node->group = group;
    node->parent = parent->second;
    // Indexed before the move; node.get() stays valid once the unique_ptr moves into the parent's
    // children.
    tree.nodes_[id] = node.get();
    parent->second->children.push_back(std::move(node));
  }
  return tree;
}

const GroupTreeNode* GroupTree::node(int groupId) const {
  const auto found = nodes_.find(groupId);
  return found == nodes_.end() ? nullptr : found->second;
}

int GroupTree::absoluteIndex(int groupId) const {
  const GroupTreeNode* wanted = node(groupId);
  if (wanted == nullptr) return -1;
  int position = 0;
  return countPreOrder(*top_, wanted, position);
}

std::unique_ptr<deviceGroupModel> GroupTree::childModel(int parentId, const std::string& name) const {
  const GroupTreeNode* parent = node(parentId);
  // Uncategorized is in the index, so it needs its own refusal here.
  if (parent == nullptr || parentId == kUncategorizedGroupId) return nullptr;
  auto model = std::make_unique<deviceGroupModel>();
  model->group_name = name;
  model->group_level = parent->depth() + 1;
  // The current child count is the next free slot. Under the top node, the first user group gets
  // 1, because Uncategorized holds slot 0.
  model->group_index = static_cast<int>(parent->children.size());
  // The new last child follows the parent and everything already below it.
  model->group_AbsoluteIndex = absoluteIndex(parentId) + parent->descendantCount() + 1;
  model->group_parent = parentId;
  return model;
}
