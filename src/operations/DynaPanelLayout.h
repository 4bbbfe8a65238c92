#pragma once

// The information panel's controls computed from a device's Page, without
// any window: which tab sheets, nested page controls, panels, labels,
// pictures and drop-down lists to create, where, with which texts and names.
// The desktop panel creates exactly these.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Page.h"

class ZIVDevice;

enum class DynaControlKind { tabSheet, pageControl, panel, label, picture, dropDown };

struct DynaControl {
  DynaControlKind kind = DynaControlKind::label;
  std::string name;
  // Index in DynaPanel::controls of the control it sits in; none: the
  // panel's own page control.
  std::optional<std::size_t> parent;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool fillsParent = false;
  // Tab sheets: the caption. Labels: the text.
  std::string text;
  // Tab sheets: the caption again. Drop-down lists: the selected item.
  std::string hint;
  // Pictures: the file to show; empty when there is none to show.
  std::filesystem::path pictureFile;
  // Drop-down lists: the choices; the first is selected when there is one.
  std::vector<std::string> items;
};

struct DynaPanel {
  std::string caption;
  std::string hint;
  // In creation order: a parent always comes before its children.
  std::vector<DynaControl> controls;
  // The tab sheet to make active (index in controls); none: the page
  // control keeps its own choice.
  std::optional<std::size_t> activeSheet;
};

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Reads the size of a picture file; none when it cannot.
using PictureSizer = std::function<std::optional<PictureSize>(const std::filesystem::path& file)>;

// The width in pixels that a caption label's text takes in the panel's font.
using CaptionMeasurer = std::function<int(const std::string& caption)>;

class DynaPanelLayout {
 public:
  static constexpr int kPanelWidth = 281;
  static constexpr int kPanelHeight = 165;
  static constexpr PictureSize kPictureDefault{100, 73};
  static constexpr int kCaptionLeft = 5;
  static constexpr int kValueLeft = 135;
  // The least room between a caption and the value beside it.
  static constexpr int kCaptionGap = 5;

  // Pictures are looked for in the signal/ folder of each of
  // `pictureFolders`, the first that has the file wins; `sizer` tells their
  // size (without one, every picture counts as 100 x 73). `captionWidth`
  // measures captions (without one, every caption fits left of the values).
  explicit DynaPanelLayout(std::vector<std::filesystem::path> pictureFolders, PictureSizer sizer = {},
                           CaptionMeasurer captionWidth = {});

  // Where a group's values start: at kValueLeft, or further right when the
  // widest caption beside a value would run into it.
  int valueLeft(const std::vector<Entry>& entries) const;

  // The controls for `page`. Names continue the counter of earlier builds.
  DynaPanel build(const Page& page, int rememberedTabIndex);

  // The number the next control name will carry.
  std::uint64_t nameCounter() const { return nameCounter_; }

 private:
  std::string nextName(std::string_view prefix);
  // Lays out one group's rows on the panel at controls[panel].
  void layOutRows(const std::vector<Entry>& entries, std::size_t panel, DynaPanel& result);

  std::vector<std::filesystem::path> pictureFolders_;
  PictureSizer sizer_;
  CaptionMeasurer captionWidth_;
  // Starts at 0 with the layout (the panel lives as long as the program)
  // and only grows; only the "cb_" prefix means anything to the panel.
  std::uint64_t nameCounter_ = 0;
};

// A drop-down list's choices: the value split at line feeds; an empty line
// is an empty choice, a last part without a line feed counts when not empty.
std::vector<std::string> splitChoices(std::string_view value);

// The picture file "signal/Signal_<value>.bmp" in `programFolder`, or none
// when the value is not a plain decimal number: the value comes from the
// device and must not choose any other path.
std::optional<std::filesystem::path> signalPictureFile(const std::filesystem::path& programFolder,
                                                       std::string_view value);

// The record's dynaInfo, copied under its info lock.
Page copyDynaInfo(const ZIVDevice& record);
