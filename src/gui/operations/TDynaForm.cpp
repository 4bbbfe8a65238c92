/*
 * Shows one device record as a dock panel of tabbed pages holding labels, pictures and drop-down
 * lists. showRecord hands a copy of the record's info to layout_, which returns a flat list of
 * control descriptions. rebuild first destroys the previous controls, then createControl makes one
 * widget for each description, under the parent that description names by index.
 * rememberedTabIndex_ refers to an int owned by the caller: user tab changes write it and each
 * build reads it, so the chosen page survives a change of record. Panels watch their own resizing
 * to stretch children whose names start with "cb_".
 */
#include "gui/operations/TDynaForm.h"

#include <QAbstractItemView>
#include <QBitmap>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTabWidget>

#include "gui/PlainText.h"

namespace {

QString toQString(const std::string& text) {
  // The size is passed explicitly, so the whole string is converted as UTF-8, including any zero
  // bytes.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString toQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

std::optional<PictureSize> pictureSize(const std::filesystem::path& file) {
  // Returns nullopt when the reader can't report a valid size, for example for a missing or
  // unreadable file; layout_ uses this as its size lookup.
  const QSize size = QImageReader(toQString(file)).size();
  if (!size.isValid()) return std::nullopt;
  return PictureSize{size.width(), size.height()};
}

// Controls that fill their parent share its whole area; the one created
// last lies on top.
void fillParent(QWidget* child, QWidget* parent) {
  // The grid is reused when the parent already has one. All fill-parent children therefore land in
  // cell 0,0, and the zero margins let them cover the whole area.
  auto* layout = qobject_cast<QGridLayout*>(parent->layout());
  if (layout == nullptr) {
    layout = new QGridLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(child, 0, 0);
}

QPixmap transparentPicture(const std::filesystem::path& file) {
  QPixmap picture(toQString(file));
  // A null pixmap goes back as it is; the caller checks isNull before using it.
  if (picture.isNull()) return picture;
  // The bottom-left pixel's colour is the background, drawn transparent.
  const QImage image = picture.toImage();
  picture.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1))));
  return picture;
}

}  // namespace

// layout_ gets the folders searched for pictures, the size lookup and a width measure. The lambda
// reads the dock's font each time it is called, not once here.
TDynaForm::TDynaForm(int& rememberedTabIndex, std::vector<std::filesystem::path> pictureFolders, QWidget* parent)
    : QDockWidget(parent),
      rememberedTabIndex_(rememberedTabIndex),
      layout_(std::move(pictureFolders), &pictureSize, [this](const std::string& caption) {
        // The caption labels take the panel's font; a caption may hold line breaks.
        return fontMetrics().size(0, toQString(caption)).width();
      }) {
  setObjectName("TDynaForm");
  setStatusTip("Overview");
  // Movable only, so the panel can't be closed or floated.
  setFeatures(QDockWidget::DockWidgetMovable);
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
  resize(297, 464);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  setWidget(PageControl1);
  // Writes user tab changes straight into the caller's int; rebuild blocks this signal while it
  // works.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TDynaForm::PageControl1Change);
}

void TDynaForm::dockInto(QMainWindow& window) {
  window.addDockWidget(Qt::LeftDockWidgetArea, this);
  // The width is set after docking, because resizeDocks only applies to docked widgets.
  window.resizeDocks({this}, {kDockedWidth}, Qt::Horizontal);
}

void TDynaForm::PageControl1Change(int index) { rememberedTabIndex_ = index; }

void TDynaForm::showRecord(const ZIVDevice* record) {
  record_ = record;
  // A null record builds from an empty Page, which clears the panel.
  rebuild(record != nullptr ? copyDynaInfo(*record) : Page{});
}

void TDynaForm::destroyCreatedControls() {
  // Parents come first: deleting one takes its children along, and their
  // guarded pointers turn null.
  for (const QPointer<QWidget>& control : created_) delete control.data();
  // delete on a null pointer does nothing, so children already removed with their parent are
  // skipped.
  created_.clear();
}

void TDynaForm::rebuild(const Page& page) {
  // Only the user's turning of tabs is remembered, not the rebuild's.
  const QSignalBlocker quiet(PageControl1);
  destroyCreatedControls();

  const DynaPanel panel = layout_.build(page, rememberedTabIndex_);
  setWindowTitle(toQString(panel.caption));
  setStatusTip(toQString(panel.hint));

  std::vector<QWidget*> widgets;
  widgets.reserve(panel.controls.size());
  for (const DynaControl& control : panel.controls) {
    // A parent index refers to an earlier entry, because widgets grows in the same order as
    // panel.controls. Controls without a parent go on PageControl1.
    QWidget* parent = control.parent ? widgets[*control.parent] : PageControl1;
    QWidget* widget = createControl(control, parent);
    widgets.push_back(widget);
    created_.emplace_back(widget);
  }
  // The active sheet is set while signals are still blocked, so restoring the page doesn't count
  // as a user choice.
  if (panel.activeSheet) PageControl1->setCurrentWidget(widgets[*panel.activeSheet]);
}

QWidget* TDynaForm::createControl(const DynaControl& control, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case DynaControlKind::tabSheet: {
      // Created without a parent, because addTab below makes the tab widget its parent.
      widget = new QWidget;
      widget->setStatusTip(toQString(control.hint));
      auto* pages = qobject_cast<QTabWidget*>(parent);
      const int index = pages->addTab(widget, toQString(control.text));
      pages->setTabToolTip(index, plainToolTip(toQString(control.hint)));
      break;
    }
    case DynaControlKind::pageControl: {
      auto* pages = new QTabWidget(parent);
      pages->setDocumentMode(true);  // tabs as flat buttons
      widget = pages;
      break;
    }
    case DynaControlKind::panel: {
      auto* frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      frame->setLineWidth(1);
      frame->setMidLineWidth(1);
      // Panels receive Resize events in eventFilter, which stretches their "cb_" children.
      frame->installEventFilter(this);
      widget = frame;
      break;
    }
    case DynaControlKind::label: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setText(toQString(control.text));
      label->setGeometry(control.left, control.top, control.width, control.height);
      // adjustSize keeps the position but replaces the given width and height with the text's own
      // size.
      label->adjustSize();
      widget = label;
      break;
    }
    case DynaControlKind::picture: {
      auto* picture = new QLabel(parent);
      picture->setAttribute(Qt::WA_TranslucentBackground);
      picture->setGeometry(control.left, control.top, control.width, control.height);
      if (!control.pictureFile.empty()) {
        const QPixmap pixmap = transparentPicture(control.pictureFile);
        if (!pixmap.isNull()) {
          picture->setPixmap(pixmap);
          // A loaded picture sets the label's size. With no file, or an unreadable one, the label
          // stays empty at the given geometry.
          picture->resize(pixmap.size());
        }
      }
      widget = picture;
      break;
    }
    case DynaControlKind::dropDown: {
      auto* list = new QComboBox(parent);
      list->setEditable(false);
      for (const std::string& item : control.items) list->addItem(toQString(item));
      if (list->count() > 0) list->setCurrentIndex(0);
      list->setToolTip(plainToolTip(toQString(control.hint)));
      list->setGeometry(control.left, control.top, control.width, control.height);
      // Long choices are shown whole in the open list.
      list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0));
      connect(list, &QComboBox::currentTextChanged, list,
              [list](const QString& choice) { list->setToolTip(plainToolTip(choice)); });
      widget = list;
      break;
    }
  }
  // eventFilter recognises resizable children by this name's "cb_" prefix.
  widget->setObjectName(QString::fromStdString(control.name));
  if (control.fillsParent) {
    // Opaque, so that a control on top hides the one beneath.
    widget->setAutoFillBackground(true);
    fillParent(widget, parent);
  }
  return widget;
}

bool TDynaForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (auto* panel = qobject_cast<QWidget*>(watched)) {
      for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only direct children are stretched, keeping their height; for a panel 300 pixels wide,
        // each "cb_" child becomes 295 wide.
        if (child->objectName().startsWith("cb_")) child->resize(panel->width() - 5, child->height());
      }
    }
  }
  return QDockWidget::eventFilter(watched, event);
}
