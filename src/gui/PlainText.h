#pragma once

// Texts that come from a device are shown as they are, never as rich text:
// a device could otherwise draw markup, pictures or links into our windows.

#include <QString>

// A tool tip that shows `text` literally. Tool tips have no text format of
// their own (they guess from the text), so the text is handed over escaped
// inside markup that keeps its spaces and line breaks. Empty stays empty: no
// tool tip.
QString plainToolTip(const QString& text);
