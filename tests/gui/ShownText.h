#pragma once

// What a reader sees of a label or a tool tip: Qt draws a text as rich text
// when the widget says so or, by default, when the text looks like markup.
// Tool tips always guess.

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace testing_support {

inline QString shownAsMarkupOrNot(const QString& text, bool markup) {
  if (!markup) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

inline QString shownToolTip(const QString& toolTip) {
  return shownAsMarkupOrNot(toolTip, Qt::mightBeRichText(toolTip));
}

inline QString shownText(const QLabel& label) {
  const Qt::TextFormat format = label.textFormat();
  const bool markup = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()));
  return shownAsMarkupOrNot(label.text(), markup);
}

}  // namespace testing_support
