#include "management/AddGroupController.h"

#include "common/MessageSink.h"
#include "management/GroupActions.h"
#include "management/GroupTree.h"
#include "management/ManagementTexts.h"

bool addGroupWithName(DatabaseManager& database, const GroupTree& tree, std::optional<int> selectedGroupId,
                      const GroupNameQuestion& askName, MessageSink& messages) {
  if (!selectedGroupId || tree.node(*selectedGroupId) == nullptr) {
    messages.warning(ManagementText::selectGroup);
    return false;
  }
  if (*selectedGroupId == kUncategorizedGroupId) {
    messages.warning(ManagementText::cannotAddChildGroup);
    return false;
  }
  const std::optional<std::string> name = askName();
  if (!name) return false;
  return addChildGroup(database, tree, selectedGroupId, *name, messages);
}
