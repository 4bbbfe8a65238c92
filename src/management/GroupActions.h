#pragma once

// The console's group commands, without the window: rebuilding the tree
// from the database, Add Group and Delete Group with their checks and
// messages. The caller shows the returned tree.

#include <optional>
#include <string>

#include "management/GroupTree.h"

class DatabaseManager;
class MessageSink;

// loadGroups (a failure is shown as a warning and the tree is built from
// what the map holds), the two fixed entries put into the groups map, then
// the tree.
GroupTree rebuildGroupTree(DatabaseManager& database, MessageSink& messages);

// Whether the selected group may take a child; refused with a warning when
// nothing (or nothing in the tree) is selected or the selection is
// "Uncategorized".
bool mayAddChildGroup(const GroupTree& tree, std::optional<int> selectedGroupId, MessageSink& messages);

// Adds a group named `name` (any text, the empty one included) as the last
// child of the selected group, after mayAddChildGroup; a database failure is
// shown as its message followed by " code:" and the code. True when stored.
bool addChildGroup(DatabaseManager& database, const GroupTree& tree, std::optional<int> selectedGroupId,
                   const std::string& name, MessageSink& messages);

// Deletes the selected group and everything below it after the user
// confirms. The fixed entries are refused with a warning. Returns the
// deleted group's parent id, to be selected after the rebuild; none when
// nothing was deleted.
std::optional<int> deleteSelectedGroup(DatabaseManager& database, std::optional<int> selectedGroupId,
                                       MessageSink& messages);
