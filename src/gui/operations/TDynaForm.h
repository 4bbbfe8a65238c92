#pragma once

// The information panel: a dock window on the left of the main window whose
// tabs, nested pages, panels, labels, signal pictures and drop-down lists are
// built at run time from the selected device's dynamic information.

#include <QDockWidget>
#include <QPointer>
#include <filesystem>
#include <vector>

#include "operations/DynaPanelLayout.h"

class QMainWindow;
class QTabWidget;
class ZIVDevice;

class TDynaForm : public QDockWidget {
  Q_OBJECT

 public:
  static constexpr int kDockedWidth = 250;

  // `rememberedTabIndex` is kept by the main window (initially 0); the panel
  // stores the tab the user turns to in it and shows that tab after a
  // rebuild. Pictures come from the signal/ folder of the first of
  // `pictureFolders` that has them.
  TDynaForm(int& rememberedTabIndex, std::vector<std::filesystem::path> pictureFolders, QWidget* parent = nullptr);

  // Docks the panel on the left of `window` at its docked width.
  void dockInto(QMainWindow& window);

  // Rebuilds the panel from the record's dynamic information (read under
  // its info lock); null empties it. The panel does not follow later
  // replies until the next call.
  void showRecord(const ZIVDevice* record);
  void rebuild(const Page& page);

  const ZIVDevice* record() const { return record_; }
  int rememberedTabIndex() const { return rememberedTabIndex_; }

  QTabWidget* PageControl1;

 private slots:
  void PageControl1Change(int index);

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void destroyCreatedControls();
  QWidget* createControl(const DynaControl& control, QWidget* parent);

  int& rememberedTabIndex_;
  DynaPanelLayout layout_;
  const ZIVDevice* record_ = nullptr;
  // Every control of the last rebuild, parents before children.
  std::vector<QPointer<QWidget>> created_;
};
