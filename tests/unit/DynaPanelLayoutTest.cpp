// The information panel's layout computed from a Page: row positions and
// heights, value controls by kind, choices, signal picture files, nesting of
// kind-1 groups, the remembered tab and the control names.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "operations/DynaPanelLayout.h"
#include "support/TempFolder.h"

namespace {

using Kind = DynaControlKind;

// A page of one tab with one plain group holding `entries`.
Page onePanelPage(std::vector<Entry> entries) {
  // Builds a page whose tab Status holds the single kind-0 group System with the given entries, so
  // every built row lands on one panel.
  Page page;
  page.title = "AP-1000";
  page.tabs = {"Status"};
  page.groupsOfTab["Status"] = {{0, "System"}};
  page.entriesOfGroup["System"] = {"System", std::move(entries)};
  return page;
}

// The controls sitting on the first panel, in creation order.
std::vector<DynaControl> rowsOf(const DynaPanel& panel) {
  // Keeps the controls whose parent is a panel, which are the captions and values of rows.
  // Top-level tab sheets have no parent, and sheets, panels and page controls hang from sheets or
  // page controls, so all of them drop out.
  std::vector<DynaControl> rows;
  for (const DynaControl& control : panel.controls) {
    if (control.parent && panel.controls[*control.parent].kind == Kind::panel) rows.push_back(control);
  }
  return rows;
}

class DynaPanelLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_.path() / "signal"); }

  void touch(const std::filesystem::path& relative) {
    std::filesystem::create_directories((folder_.path() / relative).parent_path());
    // Writes two bytes only: the tests set picture sizes through the size function, so only the
    // file's existence matters here.
    std::ofstream(folder_.path() / relative) << "BM";
  }

  DynaPanelLayout layoutWithPictures(PictureSize size) {
    // The size function ignores the path and answers the fixed size, so a case picks a picture
    // height without a real bitmap.
    return DynaPanelLayout({folder_.path()}, [size](const std::filesystem::path&) { return size; });
  }

  testing_support::TempFolder folder_{"dynapanel"};
};

// Row tops in the table: each row starts at the previous top plus 24 after a text row, or plus the
// picture height and 5 after a picture row, so 34 + 73 + 5 = 112. A choice row puts its list 19
// below the caption and takes 48, so the next row starts at 136 + 48 = 184. An unknown kind gets
// its caption only, and the step stays 24.
TEST_F(DynaPanelLayoutTest, RowsStackByTheHeightOfThePreviousRow) {
  touch("signal/Signal_3.bmp");
  DynaPanelLayout layout = layoutWithPictures({100, 73});
  const DynaPanel panel = layout.build(onePanelPage({{2, "Device name", "AP-1"},
                                                    {3, "Signal strength", "3"},
                                                    {2, "Channel", "6"},
                                                    {7, "SSID", "a\nb\n"},
                                                    {2, "Rate", "54 Mbps"},
                                                    {9, "Unknown kind", "hidden"},
                                                    {2, "Mode", "AP"}}),
                                       0);
  struct Expected {
    Kind kind;
    int left;
    int top;
    std::string text;
  };
  const std::vector<Expected> expected = {
      {Kind::label, 5, 10, "Device name"},     {Kind::label, 135, 10, "AP-1"},
      // After a text row: 24 lower.
      {Kind::label, 5, 34, "Signal strength"}, {Kind::picture, 135, 34, ""},
      // After a 73-high picture: 78 lower.
      {Kind::label, 5, 112, "Channel"},        {Kind::label, 135, 112, "6"},
      // The list sits one row below its caption, at the row position itself.
      {Kind::label, 5, 136, "SSID"},           {Kind::dropDown, 5, 155, ""},
      {Kind::label, 5, 184, "Rate"},           {Kind::label, 135, 184, "54 Mbps"},
      // Another kind: the caption alone, and the row height stays.
      {Kind::label, 5, 208, "Unknown kind"},   {Kind::label, 5, 232, "Mode"},
      {Kind::label, 135, 232, "AP"},
  };
  const std::vector<DynaControl> rows = rowsOf(panel);
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].kind, expected[i].kind);
    EXPECT_EQ(rows[i].left, expected[i].left);
    EXPECT_EQ(rows[i].top, expected[i].top);
    EXPECT_EQ(rows[i].text, expected[i].text);
  }
  EXPECT_EQ(rows[3].pictureFile, folder_.path() / "signal" / "Signal_3.bmp");
  EXPECT_EQ(rows[3].height, 73);
  EXPECT_EQ(rows[7].width, 210);
  EXPECT_EQ(rows[7].height, 21);
  // The choice value's trailing line feed adds no empty item, and the hint is the first item.
  EXPECT_EQ(rows[7].items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[7].hint, "a");
}

// The cases fix the step after a picture row: heights up to 24 keep the 24 of a text row, and a
// taller picture takes its height plus 5 (25 gives 30, 120 gives 125). A missing file falls back
// to a 73-high picture, which gives a step of 78.
TEST_F(DynaPanelLayoutTest, PictureRowHeightFollowsThePictureAndNeverFallsBelowARow) {
  touch("signal/Signal_1.bmp");
  struct Case {
    std::string value;
    PictureSize fileSize;
    bool shown;
    int nextRowOffset;  // from this row's caption to the next row's
  };
  const std::vector<Case> cases = {
      {"1", {100, 120}, true, 125},
      {"1", {16, 10}, true, 24},
      {"1", {100, 24}, true, 24},
      {"1", {100, 25}, true, 30},
      {"4", {100, 120}, false, 78},  // no such file: the empty 100 x 73 picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " " + std::to_string(c.fileSize.height));
    DynaPanelLayout layout = layoutWithPictures(c.fileSize);
    const auto rows = rowsOf(layout.build(onePanelPage({{3, "Signal", c.value}, {2, "Next", "x"}}), 0));
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[1].kind, Kind::picture);
    EXPECT_EQ(rows[1].pictureFile.empty(), !c.shown);
    EXPECT_EQ(rows[1].height, c.shown ? c.fileSize.height : 73);
    EXPECT_EQ(rows[2].top - rows[0].top, c.nextRowOffset);
  }
}

// Our fonts are wider than the ones the 130 pixels left of the values were
// made for: a group whose widest caption beside a value would run into it
// starts its values right of that caption; otherwise they stay at 135.
TEST_F(DynaPanelLayoutTest, ValuesStartRightOfTheWidestCaptionBesideThem) {
  touch("signal/Signal_3.bmp");
  // Measures captions at 5 pixels per character, so each width follows from the caption's length.
  const auto fivePixelsPerCharacter = [](const std::string& caption) { return static_cast<int>(caption.size()) * 5; };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int valueLeft;
  };
  const std::string fits(25, 'W');  // 125 pixels: ends 5 pixels before the values
  // The one-more case is 26 characters, 130 pixels, so values start at 5 + 130 + 5 = 140. The
  // 29-character picture caption outweighs the 21-character text caption beside it, giving 155.
  // The kind 7 and 9 captions have no value beside them and leave 135.
  const Case cases[] = {
      {"narrow captions", {{2, "Channel", "6"}, {2, "Rate", "54 Mbps"}}, 135},
      {"a caption that just fits", {{2, fits, "x"}}, 135},
      {"one pixel more", {{2, fits + "W", "x"}, {2, "Rate", "54 Mbps"}}, 5 + 130 + 5},
      {"the widest decides, pictures too",
       {{2, "Signal strength (dBm)", "-40"}, {3, "Signal strength (dBm) / noise", "3"}, {3, "Link", "N/A"}},
       5 + 29 * 5 + 5},
      {"captions without a value beside them do not count",
       {{7, "A caption above its choice list, wide", "a\nb\n"}, {9, "A caption shown alone and wide too", ""},
        {2, "Rate", "54 Mbps"}},
       135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes an empty picture-size function and the measure as the third argument; valueLeft is
    // checked on its own, then against every value control the build made.
    DynaPanelLayout layout({folder_.path()}, {}, fivePixelsPerCharacter);
    EXPECT_EQ(layout.valueLeft(c.entries), c.valueLeft);
    const std::vector<DynaControl> rows = rowsOf(layout.build(onePanelPage(c.entries), 0));
    std::size_t values = 0;
    for (const DynaControl& control : rows) {
      // Captions are the labels at left 5, and choice lists also sit at 5, so both are skipped;
      // everything else is a value and must start at valueLeft.
      const bool caption = control.kind == Kind::label && control.left == 5;
      if (caption || control.kind == Kind::dropDown) continue;
      EXPECT_EQ(control.left, c.valueLeft) << control.name;
      ++values;
    }
    // Each kind 2 or 3 entry has one value control, so no value escapes the check above.
    EXPECT_EQ(values, static_cast<std::size_t>(std::count_if(c.entries.begin(), c.entries.end(), [](const Entry& e) {
                return e.kind == 2 || e.kind == 3;
              })));
  }

  // Without a measure the values keep their place.
  DynaPanelLayout unmeasured({folder_.path()});
  // Even a 200-character caption leaves the values at 135 when no measure is given.
  EXPECT_EQ(unmeasured.valueLeft({{2, std::string(200, 'W'), "x"}}), 135);
}

TEST_F(DynaPanelLayoutTest, NotAvailableSignalShowsItsText) {
  touch("signal/Signal_0.bmp");
  DynaPanelLayout layout = layoutWithPictures({100, 73});
  const auto rows = rowsOf(layout.build(onePanelPage({{3, "Signal", "N/A"}, {2, "Next", "x"}}), 0));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].kind, Kind::label);
  EXPECT_EQ(rows[1].left, 135);
  EXPECT_EQ(rows[1].text, "N/A");
  EXPECT_EQ(rows[2].top - rows[0].top, 24);
}

// Every listed value, from the relative paths to signs, spaces, hex, decimal, empty text and the
// ten digits 1234567890, gets no file from signalPictureFile and a picture row without a file from
// the build.
TEST_F(DynaPanelLayoutTest, ADeviceValueNamesNoPictureFileButAPlainNumber) {
  // Files that path tricks in the value would reach.
  touch("signal/secret.bmp");
  touch("signal/Signal_../x.bmp");
  touch("secret.bmp");
  touch("signal/Signal_2.bmp");
  const std::vector<std::string> values = {"../secret", "../../secret", "../x", "2/../../secret", "-1", "+2", " 2",
                                           "2 ",        "0x2",          "",     "2.0",            "1234567890"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(signalPictureFile(folder_.path(), value));
    DynaPanelLayout layout = layoutWithPictures({100, 73});
    const auto rows = rowsOf(layout.build(onePanelPage({{3, "Signal", value}}), 0));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].kind, Kind::picture);
    // The row still gets a picture control, just with no file.
    EXPECT_TRUE(rows[1].pictureFile.empty());
  }
  EXPECT_EQ(signalPictureFile(folder_.path(), "2"), folder_.path() / "signal" / "Signal_2.bmp");
  // Signal_007.bmp was never made, so signalPictureFile builds the path from the text alone and
  // keeps the leading zeros; whether the file exists is left to the build, as the missing 4 of the
  // picture-height test shows.
  EXPECT_EQ(signalPictureFile(folder_.path(), "007"), folder_.path() / "signal" / "Signal_007.bmp");
}

// A line feed ends an item rather than separating two, so a final one adds nothing: a lone line
// feed gives one empty item, and an empty value gives none.
TEST(DynaPanelChoicesTest, ValueSplitsAtLineFeeds) {
  struct Case {
    std::string value;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"a\nb\n", {"a", "b"}}, {"a\n\nb", {"a", "", "b"}}, {"a", {"a"}}, {"", {}},
      {"\n", {""}},           {"a\n\n", {"a", ""}},       {"\na", {"", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(splitChoices(c.value), c.items);
  }
  // The folder does not exist, so no picture is found; the choice row needs none.
  DynaPanelLayout layout({"/nonexistent"});
  const auto rows = rowsOf(layout.build(onePanelPage({{7, "Empty list", ""}}), 0));
  ASSERT_EQ(rows.size(), 2u);
  // An empty value gives a choice list with no items and an empty hint.
  EXPECT_TRUE(rows[1].items.empty());
  EXPECT_EQ(rows[1].hint, "");
}

// Expected structure: each tab is a top-level sheet. The first kind-1 group of a tab makes one
// page control on that sheet, and each later kind-1 group adds a sheet to it. Each group gets a
// panel, with or without entries. A kind-0 group before any page control goes on the tab sheet;
// after one, it goes onto the current nested sheet. Names join a kind prefix to one running count
// over all controls, and a tab with no groups stays a bare sheet.
TEST(DynaPanelStructureTest, KindOneGroupsBecomeNestedPagesAndNamesCountOn) {
  Page page;
  page.title = "AP-1000";
  page.tabs = {"Status", "Network", "Empty"};
  page.groupsOfTab["Status"] = {{0, "System"}, {1, "Wireless"}, {1, "Radio"}};
  page.groupsOfTab["Network"] = {{1, "LAN"}, {0, "Routing"}};
  page.entriesOfGroup["Wireless"] = {"Wireless", {{7, "SSID", "x\ny"}}};

  struct Expected {
    Kind kind;
    std::string name;
    std::optional<std::size_t> parent;
    std::string text;
  };
  const std::vector<Expected> expected = {
      {Kind::tabSheet, "TabSheet_0", std::nullopt, "Status"},
      {Kind::panel, "panel_1", 0, ""},  // System, on the tab's own sheet
      {Kind::pageControl, "PageControl_2", 0, ""},
      {Kind::tabSheet, "TabSheet_3", 2, "Wireless"},
      {Kind::panel, "panel_4", 3, ""},
      {Kind::label, "n_5", 4, "SSID"},
      {Kind::dropDown, "cb_6", 4, ""},
      {Kind::tabSheet, "TabSheet_7", 2, "Radio"},  // the same nested page control
      {Kind::panel, "panel_8", 7, ""},
      {Kind::tabSheet, "TabSheet_9", std::nullopt, "Network"},
      {Kind::pageControl, "PageControl_10", 9, ""},
      {Kind::tabSheet, "TabSheet_11", 10, "LAN"},
      {Kind::panel, "panel_12", 11, ""},
      {Kind::panel, "panel_13", 11, ""},  // Routing: the current sheet is LAN's
      {Kind::tabSheet, "TabSheet_14", std::nullopt, "Empty"},
  };

  DynaPanelLayout layout({"/nonexistent"});
  const DynaPanel panel = layout.build(page, 0);
  EXPECT_EQ(panel.caption, "AP-1000");
  EXPECT_EQ(panel.hint, "AP-1000");
  ASSERT_EQ(panel.controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const DynaControl& control = panel.controls[i];
    EXPECT_EQ(control.kind, expected[i].kind);
    EXPECT_EQ(control.name, expected[i].name);
    EXPECT_EQ(control.parent, expected[i].parent);
    EXPECT_EQ(control.text, expected[i].text);
    if (control.kind == Kind::tabSheet) {
      EXPECT_EQ(control.hint, control.text);
    }
    // Panels and page controls all take the parent's whole area at 281 by 165.
    if (control.kind == Kind::panel || control.kind == Kind::pageControl) {
      EXPECT_TRUE(control.fillsParent);
      EXPECT_EQ(control.width, 281);
      EXPECT_EQ(control.height, 165);
    }
  }
  // The counter only grows: a second build names on from where the first
  // stopped.
  EXPECT_EQ(layout.nameCounter(), 15u);
  EXPECT_EQ(layout.build(page, 0).controls.front().name, "TabSheet_15");
}

// A remembered index outside the page's tabs, here 2 or -1, activates no sheet; an index in range
// picks that tab's sheet.
TEST(DynaPanelStructureTest, RememberedTabIsActivatedOnlyWhenThePageHasIt) {
  Page page;
  page.tabs = {"Status", "Network"};
  page.groupsOfTab["Status"] = {{1, "Wireless"}};
  struct Case {
    int remembered;
    std::optional<std::size_t> activeSheet;
  };
  // Tab sheets are controls 0 and 4 (Status carries a nested page, a sheet and a panel).
  const std::vector<Case> cases = {{0, 0}, {1, 4}, {2, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    DynaPanelLayout layout({"/nonexistent"});
    EXPECT_EQ(layout.build(page, c.remembered).activeSheet, c.activeSheet);
  }
}

// A page with a title but no tabs still gets its caption, with no controls and no active sheet.
TEST(DynaPanelStructureTest, TitleOnlyPageHasNoControls) {
  Page page;
  page.title = "AP-1000";
  DynaPanelLayout layout({"/nonexistent"});
  const DynaPanel panel = layout.build(page, 0);
  EXPECT_EQ(panel.caption, "AP-1000");
  EXPECT_TRUE(panel.controls.empty());
  EXPECT_FALSE(panel.activeSheet);
}

}  // namespace

// Folders are searched in the order given. 1 and 2 come from the first folder although the second
// also has 2, 3 comes only from the second, and 4, in neither, leaves the path empty. No size
// function is given here.
TEST_F(DynaPanelLayoutTest, APictureComesFromTheFirstFolderThatHasIt) {
  // The delivered folder first, the program folder's copy after it.
  testing_support::TempFolder delivered("dynapanel-delivered");
  std::filesystem::create_directories(delivered.path() / "signal");
  std::ofstream(delivered.path() / "signal" / "Signal_1.bmp") << "BM";
  std::ofstream(delivered.path() / "signal" / "Signal_2.bmp") << "BM";
  touch("signal/Signal_2.bmp");
  touch("signal/Signal_3.bmp");
  const struct {
    const char* value;
    std::filesystem::path expected;
  } cases[] = {
      {"1", delivered.path() / "signal" / "Signal_1.bmp"},
      {"2", delivered.path() / "signal" / "Signal_2.bmp"},
      {"3", folder_.path() / "signal" / "Signal_3.bmp"},
      {"4", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DynaPanelLayout layout({delivered.path(), folder_.path()});
    const auto rows = rowsOf(layout.build(onePanelPage({{3, "Signal", c.value}}), 0));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].pictureFile, c.expected);
  }
}
