/*
 * Turns a device's Page into a flat list of control descriptions that the desktop panel creates as
 * given. Each tab name becomes a tab sheet. Within a tab, groups of kind kNestedGroup share one
 * nested page control and get a sub-sheet each, and every group gets a panel that fills its sheet.
 * layOutRows then places each group's entries as rows of captions, values, signal pictures or
 * drop-down lists, moving down by the previous row's height. Controls are appended with parents
 * first, a parent being referred to by its index, and every name takes the next number of one
 * counter that runs on across builds.
 */
#include "operations/DynaPanelLayout.h"

#include <algorithm>
#include <system_error>

#include "device/ZIVDevice.h"

namespace {

constexpr int kRowInset = 5;        // label and value sit this far below the row position
constexpr int kRowHeight = 24;      // a text row, and the least any row takes
constexpr int kTallRowGap = 5;      // extra space after a row taller than kRowHeight
constexpr int kLabelWidth = 32;     // before the label sizes itself to its text
constexpr int kLabelHeight = 13;
constexpr int kDropDownWidth = 210;
constexpr int kDropDownHeight = 21;
constexpr std::size_t kMaxPictureDigits = 9;  // more names no picture anyone delivers

// Kind codes that this layout acts on; an entry of any other kind gets only its caption label.
constexpr std::uint16_t kNestedGroup = 1;
constexpr std::uint16_t kText = 2;
constexpr std::uint16_t kSignalPicture = 3;
constexpr std::uint16_t kChoiceList = 7;

// A value of these kinds sits beside its caption; a choice list sits below
// it and other kinds show the caption alone.
bool hasValueBeside(const Entry& entry) { return entry.kind == kText || entry.kind == kSignalPicture; }

// Only ASCII digits, from one to kMaxPictureDigits of them: "42" passes, while "", "-1", "4.2" and
// "1234567890" fail.
bool isDecimalNumber(std::string_view text) {
  return !text.empty() && text.size() <= kMaxPictureDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// start moves past each line feed, so "a\n\nb" gives "a", "", "b", while "a\n" gives only "a" and
// "" gives no choice at all.
std::vector<std::string> splitChoices(std::string_view value) {
  std::vector<std::string> choices;
  std::size_t start = 0;
  for (std::size_t lineFeed = value.find('\n'); lineFeed != std::string_view::npos;
       lineFeed = value.find('\n', start)) {
    choices.emplace_back(value.substr(start, lineFeed - start));
    start = lineFeed + 1;
  }
  if (start < value.size()) choices.emplace_back(value.substr(start));
  return choices;
}

// For example, the value "7" gives <programFolder>/signal/Signal_7.bmp, and "..\x" gives none.
std::optional<std::filesystem::path> signalPictureFile(const std::filesystem::path& programFolder,
                                                       std::string_view value) {
  if (!isDecimalNumber(value)) return std::nullopt;
  return programFolder / "signal" / ("Signal_" + std::string(value) + ".bmp");
}

Page copyDynaInfo(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard guard(record.infoLock);
  return record.dynaInfo;
}

DynaPanelLayout::DynaPanelLayout(std::vector<std::filesystem::path> pictureFolders, PictureSizer sizer,
                                 CaptionMeasurer captionWidth)
    : pictureFolders_(std::move(pictureFolders)), sizer_(std::move(sizer)), captionWidth_(std::move(captionWidth)) {}

// Only captions that have a value beside them count, because a choice list's caption has its list
// below it. For example, a caption 150 pixels wide moves the column to 5 + 150 + 5 = 160.
int DynaPanelLayout::valueLeft(const std::vector<Entry>& entries) const {
  int left = kValueLeft;
  if (!captionWidth_) return left;
  for (const Entry& entry : entries) {
    if (hasValueBeside(entry)) left = std::max(left, kCaptionLeft + captionWidth_(entry.label) + kCaptionGap);
  }
  return left;
}

// Post-increment: with the counter at 0 this gives "TabSheet_0" and leaves the counter at 1.
std::string DynaPanelLayout::nextName(std::string_view prefix) {
  return std::string(prefix) + std::to_string(nameCounter_++);
}

DynaPanel DynaPanelLayout::build(const Page& page, int rememberedTabIndex) {
  DynaPanel result;
  result.caption = page.title;
  result.hint = page.title;

  // Returns the new control's index, which later controls use as their parent; the indexes stay
  // valid because controls are only ever appended.
  const auto add = [&](DynaControl control) {
    result.controls.push_back(std::move(control));
    return result.controls.size() - 1;
  };
  const auto filling = [&](DynaControlKind kind, std::string_view prefix, std::size_t parent) {
    DynaControl control;
    control.kind = kind;
    control.name = nextName(prefix);
    control.parent = parent;
    control.width = kPanelWidth;
    control.height = kPanelHeight;
    control.fillsParent = true;
    return control;
  };

  for (std::size_t k = 0; k < page.tabs.size(); ++k) {
    const std::string& tabName = page.tabs[k];
    DynaControl sheet;
    sheet.kind = DynaControlKind::tabSheet;
    sheet.name = nextName("TabSheet_");
    sheet.text = tabName;
    sheet.hint = tabName;
    const std::size_t tabSheet = add(std::move(sheet));
    std::size_t currentSheet = tabSheet;
    std::optional<std::size_t> nestedPages;

    const auto groups = page.groupsOfTab.find(tabName);
    if (groups != page.groupsOfTab.end()) {
      for (const EntrySet& group : groups->second) {
        if (group.kind == kNestedGroup) {
          // The nested page control is made at the tab's first nested group, and later nested
          // groups of the same tab reuse it.
          if (!nestedPages) nestedPages = add(filling(DynaControlKind::pageControl, "PageControl_", tabSheet));
          DynaControl subSheet;
          subSheet.kind = DynaControlKind::tabSheet;
          subSheet.name = nextName("TabSheet_");
          subSheet.parent = *nestedPages;
          subSheet.text = group.name;
          subSheet.hint = group.name;
          // currentSheet is not reset for later groups, so a group of another kind that follows in
          // the same tab gets its panel on this sub-sheet.
          currentSheet = add(std::move(subSheet));
        }
        const std::size_t panel = add(filling(DynaControlKind::panel, "panel_", currentSheet));
        const auto entries = page.entriesOfGroup.find(group.name);
        // A group with no entries still gets its empty panel.
        if (entries != page.entriesOfGroup.end()) layOutRows(entries->second.entries, panel, result);
      }
    }
    // A negative or out-of-range index matches no tab, so activeSheet stays empty.
    if (rememberedTabIndex >= 0 && static_cast<std::size_t>(rememberedTabIndex) == k) result.activeSheet = tabSheet;
  }
  return result;
}

void DynaPanelLayout::layOutRows(const std::vector<Entry>& entries, std::size_t panel, DynaPanel& result) {
  const int valueColumn = valueLeft(entries);
  int y = 0;
  // The first row thus starts at y = 5, with its caption at 10; after a text row, the next row
  // starts at 5 + 24 = 29.
  int previousHeight = 5;
  const auto label = [&](int left, int top, const std::string& text) {
    DynaControl control;
    control.kind = DynaControlKind::label;
    control.name = nextName("n_");
    control.parent = panel;
    control.left = left;
    control.top = top;
    control.width = kLabelWidth;
    control.height = kLabelHeight;
    control.text = text;
    result.controls.push_back(std::move(control));
  };

  for (const Entry& entry : entries) {
    // A row taller than kRowHeight adds the gap: after a 73-pixel picture, y moves by 78. A
    // caption-only row leaves previousHeight unchanged, so it takes as much room as the row before
    // it.
    y += previousHeight <= kRowHeight ? previousHeight : previousHeight + kTallRowGap;
    label(kCaptionLeft, y + kRowInset, entry.label);

    // A picture entry whose value is "N/A" falls through to the next branch and shows "N/A" as
    // text.
    if (entry.kind == kSignalPicture && entry.value != "N/A") {
      DynaControl picture;
      picture.kind = DynaControlKind::picture;
      picture.name = nextName("n_");
      picture.parent = panel;
      picture.left = valueColumn;
      picture.top = y + kRowInset;
      PictureSize size = kPictureDefault;
      // The first folder that has the file wins. If none has it, pictureFile stays empty and the
      // default 100 x 73 is used, as it is when the sizer cannot read the file. The error_code
      // overload means a missing folder returns false instead of throwing.
      for (const std::filesystem::path& folder : pictureFolders_) {
        const auto file = signalPictureFile(folder, entry.value);
        std::error_code error;
        if (file && std::filesystem::is_regular_file(*file, error)) {
          picture.pictureFile = *file;
          if (sizer_) size = sizer_(*file).value_or(kPictureDefault);
          break;
        }
      }
      picture.width = size.width;
      picture.height = size.height;
      previousHeight = std::max(picture.height, kRowHeight);
      result.controls.push_back(std::move(picture));
    } else if (hasValueBeside(entry)) {
      label(valueColumn, y + kRowInset, entry.value);
      previousHeight = kRowHeight;
    } else if (entry.kind == kChoiceList) {
      // The list sits one row below its caption, without the inset: with y = 5 the caption is at
      // 10 and the list at 29, and the next row starts at 29 + 24 = 53.
      y += kRowHeight;
      DynaControl list;
      list.kind = DynaControlKind::dropDown;
      list.name = nextName("cb_");
      list.parent = panel;
      list.left = kCaptionLeft;
      list.top = y;
      list.width = kDropDownWidth;
      list.height = kDropDownHeight;
      list.items = splitChoices(entry.value);
      if (!list.items.empty()) list.hint = list.items.front();
      previousHeight = std::max(list.height, kRowHeight);
      result.controls.push_back(std::move(list));
    }
  }
}
