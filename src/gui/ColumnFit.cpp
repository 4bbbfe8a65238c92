#include "gui/ColumnFit.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

int headerCaptionWidth(const QHeaderView& header, const QString& caption) {
  QFont font = header.font();
  // A selected row intersects every column, and the style draws the caption
  // of a highlighted section bold.
  if (header.highlightSections()) font.setBold(true);
  QStyleOptionHeader option;
  option.initFrom(&header);
  option.fontMetrics = QFontMetrics(font);
  option.orientation = Qt::Horizontal;
  option.state |= QStyle::State_Horizontal;
  option.text = caption;
  if (header.isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
  return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header).width();
}

int macCellWidth(const QAbstractItemView& view, const QFont& font) {
  const QFontMetrics metrics(font);
  int text = 0;
  for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
    const QString pair(2, digit);
    text = std::max(text, metrics.horizontalAdvance(QStringList(6, pair).join(u'-')));
  }
  // The item delegate keeps the focus frame's margin and one pixel free on
  // each side of a cell's text; a table's grid line takes a pixel of the cell.
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  const auto* table = qobject_cast<const QTableView*>(&view);
  const int grid = table != nullptr && table->showGrid() ? 1 : 0;
  return text + 2 * margin + grid;
}

void fitColumnWidths(QAbstractItemView& view, QHeaderView& header, const std::vector<int>& widths, int macColumn) {
  const QAbstractItemModel* model = view.model();
  if (model == nullptr) return;
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    int width = widths[static_cast<std::size_t>(column)];
    if (width <= 0) continue;
    const QString caption = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    width = std::max(width, headerCaptionWidth(header, caption));
    if (column == macColumn) width = std::max(width, macCellWidth(view, view.font()));
    header.resizeSection(column, width);
  }
}

void fitToolButtonWidth(QToolButton& button, int fixed) {
  button.setFixedWidth(std::max(fixed, button.sizeHint().width()));
}
