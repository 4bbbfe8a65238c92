/*
 * Reads a device's page description from JSON into a SimPage in which tabs hold groups and groups
 * hold items. Each level has its own reader, and reading stops at the first bad field. A failure
 * sets `problem` to a path such as "page.tabs[0].groups[1].items[2].label is required". Limits are
 * checked on each text and on a group's item count, and finally on the encoded size of the whole
 * page.
 */
#include "PageJson.h"

namespace {

// Each text and each group's item count is capped at 65535.
constexpr std::size_t maxText = 0xFFFF;
constexpr std::size_t maxItems = 0xFFFF;

bool fail(std::string& problem, const std::string& where, const std::string& what) {
  problem = where + " " + what;
  return false;
}

bool readText(const nlohmann::json& object, const char* key, bool required, std::string& value,
              const std::string& where, std::string& problem) {
  const auto found = object.find(key);
  if (found == object.end()) {
    // A missing optional key leaves `value` as it was, so the caller's default stands.
    return required ? fail(problem, where + "." + key, "is required") : true;
  }
  if (!found->is_string()) return fail(problem, where + "." + key, "must be a string");
  value = found->get<std::string>();
  if (value.size() > maxText) return fail(problem, where + "." + key, "is longer than 65535 bytes");
  return true;
}

bool readKind(const nlohmann::json& object, std::uint16_t& kind, const std::string& where,
              std::string& problem) {
  const auto found = object.find("kind");
  // An absent kind keeps the field's default. A non-integer, negative or larger number is refused.
  if (found == object.end()) return true;
  if (!found->is_number_integer() || found->get<std::int64_t>() < 0 ||
      found->get<std::int64_t>() > 0xFFFF) {
    return fail(problem, where + ".kind", "must be a whole number from 0 to 65535");
  }
  kind = static_cast<std::uint16_t>(found->get<std::int64_t>());
  return true;
}

// The array under `key` (none: empty); false when present and not an array.
bool arrayOf(const nlohmann::json& object, const char* key, const nlohmann::json*& array,
             const std::string& where, std::string& problem) {
  static const nlohmann::json empty = nlohmann::json::array();
  const auto found = object.find(key);
  // Pointing at a static empty array lets callers loop over an absent key without a special case.
  array = &empty;
  if (found == object.end()) return true;
  if (!found->is_array()) return fail(problem, where + "." + key, "must be an array");
  array = &*found;
  return true;
}

bool readItem(const nlohmann::json& object, SimPageItem& item, const std::string& where,
              std::string& problem) {
  if (!object.is_object()) return fail(problem, where, "must be an object");
  // The checks short-circuit, so the first failing field's message is the one left in `problem`.
  return readKind(object, item.kind, where, problem) &&
         readText(object, "label", true, item.label, where, problem) &&
         readText(object, "value", false, item.value, where, problem);
}

bool readGroup(const nlohmann::json& object, SimPageGroup& group, const std::string& where,
               std::string& problem) {
  if (!object.is_object()) return fail(problem, where, "must be an object");
  const nlohmann::json* items = nullptr;
  if (!readKind(object, group.kind, where, problem) ||
      !readText(object, "name", true, group.name, where, problem) ||
      !arrayOf(object, "items", items, where, problem)) {
    return false;
  }
  // Checked before any item is read. Tabs and groups have no count limit here; only the payload
  // size check at the end bounds them.
  if (items->size() > maxItems) return fail(problem, where + ".items", "holds more than 65535 items");
  for (std::size_t i = 0; i < items->size(); ++i) {
    SimPageItem item;
    if (!readItem((*items)[i], item, where + ".items[" + std::to_string(i) + "]", problem)) return false;
    group.items.push_back(std::move(item));
  }
  return true;
}

bool readTab(const nlohmann::json& object, SimPageTab& tab, const std::string& where,
             std::string& problem) {
  if (!object.is_object()) return fail(problem, where, "must be an object");
  const nlohmann::json* groups = nullptr;
  if (!readText(object, "name", true, tab.name, where, problem) ||
      !arrayOf(object, "groups", groups, where, problem)) {
    return false;
  }
  for (std::size_t i = 0; i < groups->size(); ++i) {
    SimPageGroup group;
    if (!readGroup((*groups)[i], group, where + ".groups[" + std::to_string(i) + "]", problem)) {
      return false;
    }
    tab.groups.push_back(std::move(group));
  }
  return true;
}

}  // namespace

bool readPageJson(const nlohmann::json& object, SimPage& page, std::string& problem) {
  const std::string where = "page";
  if (!object.is_object()) return fail(problem, where, "must be an object");
  // The page is built in a local and moved out only when every check passes, so `page` is
  // unchanged on any failure.
  SimPage read;
  const nlohmann::json* tabs = nullptr;
  if (!readText(object, "title", false, read.title, where, problem) ||
      !arrayOf(object, "tabs", tabs, where, problem)) {
    return false;
  }
  for (std::size_t i = 0; i < tabs->size(); ++i) {
    SimPageTab tab;
    if (!readTab((*tabs)[i], tab, where + ".tabs[" + std::to_string(i) + "]", problem)) return false;
    read.tabs.push_back(std::move(tab));
  }
  // The page is encoded here only to measure it, so a page that passes fits in
  // AP_MAX_PAYLOAD_SIZE.
  const std::size_t size = encodeDynaInfoPayload(read).size();
  if (size > AP_MAX_PAYLOAD_SIZE) {
    return fail(problem, where, "encodes to " + std::to_string(size) +
                                    " bytes; a reply carries at most " +
                                    std::to_string(AP_MAX_PAYLOAD_SIZE));
  }
  page = std::move(read);
  return true;
}
