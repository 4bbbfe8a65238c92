/*
 * Escapes device text into a tool tip that renders it literally.
 */
#include "gui/PlainText.h"

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return {};
  return "<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>";
}
