/*
 * Keeps the dialog's two lists as vectors of SelectableLabel. load fills chosen_ from CLIST or the
 * main list, and show fills available_ with the known labels that are not chosen. The list boxes'
 * selections are mirrored into the flags, and the buttons move items between the two vectors. show
 * reads chosen_, so it must run after load for the lists not to overlap. confirm writes chosen_
 * back to CLIST, and user messages go through the MessageSink.
 */
#include "app/CustomizeListController.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/ColumnSetFile.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"

namespace {

std::vector<SelectableLabel> unselected(const std::vector<std::string>& labels) {
  std::vector<SelectableLabel> items;
  items.reserve(labels.size());
  for (const std::string& label : labels) items.push_back({label, false});
  return items;
}

}  // namespace

CustomizeListController::CustomizeListController(std::filesystem::path clistPath,
                                                 MessageSink& sink)
    : clistPath_(std::move(clistPath)), sink_(sink) {}

void CustomizeListController::load(const std::vector<std::string>& mainListCaptions) {
  // A missing or unreadable file keeps chosen_ as it was. An existing empty file empties it, which
  // lets the main list's captions take over below.
  if (const auto saved = ColumnSetFile::load(clistPath_)) chosen_ = unselected(*saved);
  if (chosen_.empty() && mainListCaptions.size() >= 2) {
    // The first caption is the number column and is skipped: captions {"No", "Model name", "IP
    // address"} give two chosen labels.
    chosen_ = unselected({mainListCaptions.begin() + 1, mainListCaptions.end()});
  }
}

void CustomizeListController::show(const std::map<std::string, int>& knownLabels) {
  const std::vector<std::string> chosenNow = chosenLabels();
  // A set gives each known label a logarithmic lookup; the recorded widths are not used here.
  const std::set<std::string> chosenSet(chosenNow.begin(), chosenNow.end());
  available_.clear();
  for (const auto& [label, width] : knownLabels) {
    if (chosenSet.count(label) == 0) available_.push_back({label, false});
  }
}

std::vector<std::string> CustomizeListController::chosenLabels() const {
  std::vector<std::string> labels;
  labels.reserve(chosen_.size());
  for (const SelectableLabel& item : chosen_) labels.push_back(item.label);
  return labels;
}

void CustomizeListController::select(std::vector<SelectableLabel>& items,
                                     const std::vector<int>& indices) {
  // Every flag is cleared first, so the indices replace the selection rather than add to it; a
  // repeated index just sets the same flag twice.
  for (SelectableLabel& item : items) item.selected = false;
  for (const int index : indices) {
    if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
      items[static_cast<std::size_t>(index)].selected = true;
    }
  }
}

void CustomizeListController::selectAvailable(const std::vector<int>& indices) {
  select(available_, indices);
}

void CustomizeListController::selectChosen(const std::vector<int>& indices) {
  select(chosen_, indices);
}

void CustomizeListController::moveSelected(std::vector<SelectableLabel>& from,
                                           std::vector<SelectableLabel>& to) {
  // Walking from the end lets an erase leave the still-unvisited indices valid. This is why
  // selected A, B, C are appended as C, B, A.
  for (std::size_t index = from.size(); index-- > 0;) {
    if (!from[index].selected) continue;
    to.push_back({std::move(from[index].label), false});
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void CustomizeListController::moveAll(std::vector<SelectableLabel>& from,
                                      std::vector<SelectableLabel>& to) {
  for (SelectableLabel& item : from) to.push_back({std::move(item.label), false});
  // The moved-from labels are emptied strings, so the source is cleared rather than left holding
  // blanks.
  from.clear();
}

void CustomizeListController::add() { moveSelected(available_, chosen_); }
void CustomizeListController::remove() { moveSelected(chosen_, available_); }
void CustomizeListController::addAll() { moveAll(available_, chosen_); }
void CustomizeListController::removeAll() { moveAll(chosen_, available_); }

void CustomizeListController::restoreDefault() {
  // Moving everything first returns the current chosen labels to available_. The erase below then
  // drops the defaults from available_, so no label ends up in both lists.
  moveAll(chosen_, available_);
  chosen_ = unselected(DeviceListColumns::defaultLabels());
  const std::vector<std::string> defaults = DeviceListColumns::defaultLabels();
  std::erase_if(available_, [&](const SelectableLabel& item) {
    return std::find(defaults.begin(), defaults.end(), item.label) != defaults.end();
  });
}

int CustomizeListController::singleSelectedChosen() {
  const auto count = std::count_if(chosen_.begin(), chosen_.end(),
                                   [](const SelectableLabel& item) { return item.selected; });
  // This covers both no selection and several selected items.
  if (count != 1) {
    sink_.information(stringResource(StringId::selectOneItemOnly));
    return -1;
  }
  const auto selected = std::find_if(chosen_.begin(), chosen_.end(),
                                     [](const SelectableLabel& item) { return item.selected; });
  return static_cast<int>(selected - chosen_.begin());
}

void CustomizeListController::moveUp() {
  const int index = singleSelectedChosen();
  // Index 0 is already at the top, and -1 means the user was already told, so neither moves.
  if (index <= 0) return;
  // The swap carries the selected flag with the item, so the moved item stays selected.
  std::swap(chosen_[static_cast<std::size_t>(index)], chosen_[static_cast<std::size_t>(index) - 1]);
}

void CustomizeListController::moveDown() {
  const int index = singleSelectedChosen();
  // The last item has no place below it and stays where it is.
  if (index < 0 || static_cast<std::size_t>(index) + 1 >= chosen_.size()) return;
  std::swap(chosen_[static_cast<std::size_t>(index)], chosen_[static_cast<std::size_t>(index) + 1]);
}

bool CustomizeListController::confirm() {
  if (chosen_.empty()) {
    sink_.warning(stringResource(StringId::selectAtLeastOneField));
    return false;
  }
  // A failed write is not reported: the set still applies for this run.
  ColumnSetFile::save(clistPath_, chosenLabels());
  return true;
}

std::vector<DeviceListColumn> CustomizeListController::firstShowColumns() const {
  // An empty chosen set gives no columns at all rather than a lone "No" column.
  if (chosen_.empty()) return {};
  return DeviceListColumns::firstShowColumns(chosenLabels());
}
