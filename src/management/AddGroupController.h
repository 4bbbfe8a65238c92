#pragma once

// Add Group with its input box: the selection is checked before the user
// is asked for a name; Cancel adds nothing; any text, the empty one
// included, becomes the new group's name.

#include <functional>
#include <optional>
#include <string>

class DatabaseManager;
class GroupTree;
class MessageSink;

// Asks for the name; none when the user cancels.
using GroupNameQuestion = std::function<std::optional<std::string>()>;

// True when a group was stored (the caller rebuilds the tree either way
// once the name was given).
bool addGroupWithName(DatabaseManager& database, const GroupTree& tree, std::optional<int> selectedGroupId,
                      const GroupNameQuestion& askName, MessageSink& messages);
