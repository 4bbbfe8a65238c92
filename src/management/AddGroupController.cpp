#include "management/AddGroupController.h"

#include "management/GroupActions.h"

bool addGroupWithName(DatabaseManager& database, const GroupTree& tree, std::optional<int> selectedGroupId,
                      const GroupNameQuestion& askName, MessageSink& messages) {
  // Checked before the user is asked for a name, and again (silently, as it
  // passes) when the group is stored.
  if (!mayAddChildGroup(tree, selectedGroupId, messages)) return false;
  const std::optional<std::string> name = askName();
  if (!name) return false;
  return addChildGroup(database, tree, selectedGroupId, *name, messages);
}
