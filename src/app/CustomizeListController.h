#pragma once

// The logic of the "Customize List View" dialog: the available labels
// (lbAll) and the chosen column set (lbSel), both with several selected
// items, the moves between them, and the column file CLIST that keeps the
// chosen set between runs.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/DeviceListColumns.h"

class MessageSink;

struct SelectableLabel {
  std::string label;
  bool selected = false;

  bool operator==(const SelectableLabel&) const = default;
};

class CustomizeListController {
 public:
  // `clistPath` is the file CLIST in the program folder.
  CustomizeListController(std::filesystem::path clistPath, MessageSink& sink);

  // At the dialog's creation, its closing and Cancel: the chosen set becomes
  // the lines of CLIST when that file exists; then, when the set is empty,
  // it is taken from the main list's captions after the first (when the list
  // has at least two columns).
  void load(const std::vector<std::string>& mainListCaptions);

  // At show: the available list is every known label, in label order, that
  // is not chosen.
  void show(const std::map<std::string, int>& knownLabels);

  const std::vector<SelectableLabel>& available() const { return available_; }
  const std::vector<SelectableLabel>& chosen() const { return chosen_; }
  std::vector<std::string> chosenLabels() const;

  // Selection as the list boxes report it; indices out of range are ignored.
  void selectAvailable(const std::vector<int>& indices);
  void selectChosen(const std::vector<int>& indices);

  // "Add ->" / "<- Remove": the selected items move to the end of the other
  // list, taken from the last to the first, so they arrive reversed.
  void add();
  void remove();
  // "Add All" / "Remove All": every item moves across, in order.
  void addAll();
  void removeAll();
  // "Default": the chosen set becomes the five default labels; the others
  // go back to the available list.
  void restoreDefault();
  // "Up" / "Down": exactly one chosen item selected moves one place and stays
  // selected; otherwise the information "Please select one item only.".
  void moveUp();
  void moveDown();

  // "OK": false, with the warning "Please select at least one field.", when
  // the chosen set is empty; otherwise writes CLIST and returns true (the
  // caller then rebuilds the main list with the user's columns).
  bool confirm();

  // The column set applied when the main window is first shown; empty (leave
  // the columns as they are) when nothing is chosen.
  std::vector<DeviceListColumn> firstShowColumns() const;

  const std::filesystem::path& clistPath() const { return clistPath_; }

 private:
  static void select(std::vector<SelectableLabel>& items, const std::vector<int>& indices);
  static void moveSelected(std::vector<SelectableLabel>& from, std::vector<SelectableLabel>& to);
  static void moveAll(std::vector<SelectableLabel>& from, std::vector<SelectableLabel>& to);
  // The index of the one selected chosen item, or -1 after telling the user.
  int singleSelectedChosen();

  std::filesystem::path clistPath_;
  MessageSink& sink_;
  std::vector<SelectableLabel> available_;
  std::vector<SelectableLabel> chosen_;
};
