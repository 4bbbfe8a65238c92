/*
 * Presents a GroupTree as a one-column Qt item model. Every index carries a pointer to its
 * GroupTreeNode, so index, parent, rowCount and data all read the tree directly. There is exactly
 * one top-level row, the tree's top node. setTree swaps in a whole tree inside a model reset. The
 * folder icon is built once per model, either from the theme or from a folder drawn at 16 and 32
 * pixels.
 */
#include "gui/management/GroupTreeModel.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap drawnFolder(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The drawing uses a 16-unit grid, so the same shapes fill both the 16 and the 32 pixel images.
  painter.scale(size / 16.0, size / 16.0);
  const QColor body(0xe8, 0xb8, 0x4a);
  painter.setPen(QPen(body.darker(160), 0.8));
  painter.setBrush(body.darker(115));
  // The tab, then the front of the folder over it.
  painter.drawRoundedRect(QRectF(1.5, 2.5, 6.0, 3.0), 1.0, 1.0);
  painter.setBrush(body);
  painter.drawRoundedRect(QRectF(1.5, 4.5, 13.0, 9.0), 1.0, 1.0);
  return pixmap;
}

}  // namespace

// Starts with a tree built from no groups, so a top node exists before setTree is first called.
GroupTreeModel::GroupTreeModel(QObject* parent)
    : QAbstractItemModel(parent), tree_(GroupTree::build({})), folder_(folderIcon()) {}

QIcon GroupTreeModel::folderIcon() {
  QIcon drawn;
  drawn.addPixmap(drawnFolder(16));
  drawn.addPixmap(drawnFolder(32));
  // The drawn icon is used only when the theme has no "folder" icon.
  return QIcon::fromTheme("folder", drawn);
}

void GroupTreeModel::setTree(GroupTree tree) {
  beginResetModel();
  tree_ = std::move(tree);
  endResetModel();
}

const GroupTreeNode* GroupTreeModel::nodeAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return static_cast<const GroupTreeNode*>(index.internalPointer());
}

QModelIndex GroupTreeModel::indexOfGroup(int groupId) const {
  const GroupTreeNode* node = tree_.node(groupId);
  if (node == nullptr) return {};
  // createIndex takes a non-const pointer; the model only reads through it, as nodeAt casts it
  // back to const.
  return createIndex(node->indexInParent(), 0, const_cast<GroupTreeNode*>(node));
}

const deviceGroupModel* GroupTreeModel::groupAt(const QModelIndex& index) const {
  const GroupTreeNode* node = nodeAt(index);
  return node == nullptr ? nullptr : &node->group;
}

QModelIndex GroupTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    // Only row 0 exists at the top level, and it is the tree's top node.
    return row == 0 ? createIndex(0, 0, const_cast<GroupTreeNode*>(&tree_.top())) : QModelIndex();
  }
  const GroupTreeNode* node = nodeAt(parent);
  // A row past the node's children gives an invalid index.
  if (row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex GroupTreeModel::parent(const QModelIndex& child) const {
  const GroupTreeNode* node = nodeAt(child);
  // The top node has no parent and gets an invalid parent index, which is what marks it as
  // top-level to the view.
  if (node == nullptr || node->parent == nullptr) return {};
  const GroupTreeNode* parentNode = node->parent;
  const int row = parentNode->indexInParent();
  return createIndex(row, 0, const_cast<GroupTreeNode*>(parentNode));
}

int GroupTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children.
  if (parent.column() > 0) return 0;
  // The invisible root holds the single top node.
  if (!parent.isValid()) return 1;
  return static_cast<int>(nodeAt(parent)->children.size());
}

int GroupTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant GroupTreeModel::data(const QModelIndex& index, int role) const {
  const GroupTreeNode* node = nodeAt(index);
  if (node == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(node->group.group_name);
    case Qt::DecorationRole:
      return folder_;
    case GroupIdRole:
      // Served under GroupIdRole, so views and forms can find the group id without the display
      // text.
      return node->group.group_id;
    default:
      return {};
  }
}
