#pragma once

// Widths that keep what a list or a tool button must show whole, whatever
// font the desktop gives: the fixed widths of the windows were chosen for
// one font, and stay as the least a column or button gets.

#include <vector>

class QAbstractItemView;
class QFont;
class QHeaderView;
class QString;
class QToolButton;

// The width a section of a horizontal header needs to draw `caption`
// unelided, as the header's style measures it: the text in the header's
// font (bold where the header highlights the sections of a selection, as it
// then draws them), its margins and, when the header shows one, the sort
// indicator.
int headerCaptionWidth(const QHeaderView& header, const QString& caption);

// The width a cell of `view` needs to draw any MAC text
// ("XX-XX-XX-XX-XX-XX") in `font`: the widest hexadecimal digit throughout,
// the item's text margins and the grid line.
int macCellWidth(const QAbstractItemView& view, const QFont& font);

// Sizes the columns of `view`, whose horizontal header is `header`: each
// column `widths[i]` wide, or wider when its caption needs more, and the
// column `macColumn` (none: -1) also as wide as a MAC text in the view's
// font. A width of 0 leaves its column alone.
void fitColumnWidths(QAbstractItemView& view, QHeaderView& header, const std::vector<int>& widths,
                     int macColumn = -1);

// The button's width: `fixed`, or what its caption and image need when more.
void fitToolButtonWidth(QToolButton& button, int fixed);
