/*
 * Carries out the group tree actions against DatabaseManager and reports every refusal or failure
 * as a warning through a MessageSink. A database failure is reported with the message and code
 * from lastError(). rebuildGroupTree reloads the groups, adds the two fixed entries and builds the
 * tree from the cached map. The add and delete actions check the selection first, then change the
 * file and the cache.
 */
#include "management/GroupActions.h"

#include "common/MessageSink.h"
#include "management/DatabaseManager.h"
#include "management/ManagementTexts.h"

namespace {

void warnDatabaseFailure(const DatabaseManager& database, MessageSink& messages) {
  const DatabaseError error = database.lastError();
  // Example of the text: a message "disk I/O error" with code 10 reads "disk I/O error code:10".
  messages.warning(error.message + " code:" + std::to_string(error.code));
}

}  // namespace

GroupTree rebuildGroupTree(DatabaseManager& database, MessageSink& messages) {
  // After a failed load, the tree is still built from whatever the cache holds.
  if (!database.loadGroups()) messages.warning(database.lastError().message);
  // The fixed entries are added after the load, because loadGroups replaces the whole map and
  // would drop them.
  database.putGroup(GroupTree::topEntry());
  database.putGroup(GroupTree::uncategorizedEntry());
  return GroupTree::build(database.groups());
}

bool mayAddChildGroup(const GroupTree& tree, std::optional<int> selectedGroupId, MessageSink& messages) {
  if (!selectedGroupId || tree.node(*selectedGroupId) == nullptr) {
    messages.warning(ManagementText::selectGroup);
    return false;
  }
  if (*selectedGroupId == kUncategorizedGroupId) {
    messages.warning(ManagementText::cannotAddChildGroup);
    return false;
  }
  return true;
}

bool addChildGroup(DatabaseManager& database, const GroupTree& tree, std::optional<int> selectedGroupId,
                   const std::string& name, MessageSink& messages) {
  if (!mayAddChildGroup(tree, selectedGroupId, messages)) return false;
  const std::unique_ptr<deviceGroupModel> model = tree.childModel(*selectedGroupId, name);
  // The parent is copied out of the tree node before addGroup writes to the file.
  const deviceGroupModel parent = tree.node(*selectedGroupId)->group;
  if (!model || !database.addGroup(&parent, *model)) {
    warnDatabaseFailure(database, messages);
    return false;
  }
  return true;
}

std::optional<int> deleteSelectedGroup(DatabaseManager& database, std::optional<int> selectedGroupId,
                                       MessageSink& messages) {
  if (!selectedGroupId) return std::nullopt;
  // Negative ids are refused before confirmation is asked for.
  if (*selectedGroupId < 0) {
    messages.warning(ManagementText::cannotDeleteGroup);
    return std::nullopt;
  }
  if (!messages.question(ManagementText::confirmDeleteGroup)) return std::nullopt;
  const std::optional<deviceGroupModel> group = database.group(*selectedGroupId);
  // The parent is read before the delete removes the group from the cache. A group that is not in
  // the cache falls back to kTopGroupId, and this value is what a successful delete returns.
  const int parent = group ? group->group_parent : kTopGroupId;
  if (!database.deleteGroup(*selectedGroupId)) {
    warnDatabaseFailure(database, messages);
    return std::nullopt;
  }
  return parent;
}
