#pragma once

// The group tree for Qt views: "Device Group" at the top, "Uncategorized"
// as its first child, the user's groups under their parents. Each item
// carries its group id; every item shows the same folder icon.

#include <QAbstractItemModel>
#include <QIcon>

#include "management/GroupTree.h"

class GroupTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // The role that gives an item's group id.
  static constexpr int GroupIdRole = Qt::UserRole + 1;

  explicit GroupTreeModel(QObject* parent = nullptr);

  // Replaces the whole tree; indexes taken before are no longer valid.
  void setTree(GroupTree tree);
  const GroupTree& tree() const { return tree_; }

  // The index of a group id; invalid when the tree does not hold it.
  QModelIndex indexOfGroup(int groupId) const;
  // The group of an index; null for an invalid index.
  const deviceGroupModel* groupAt(const QModelIndex& index) const;

  // The desktop theme's folder icon, or a drawn one where the theme has none.
  static QIcon folderIcon();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const GroupTreeNode* nodeAt(const QModelIndex& index) const;

  GroupTree tree_;
  QIcon folder_;
};
