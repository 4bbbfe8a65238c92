/*
 * Paints the two padlock images on a transparent pixmap, in a 16-unit drawing space scaled to the
 * requested size, so the 16- and 32-pixel versions share one drawing. The open lock is green with
 * a lifted shackle; the closed lock is red.
 */
#include "gui/app/LoginIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

QPixmap LoginIcons::padlock(bool unlocked, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // For size 32 the scale is 2, so the body's top at 7.5 lands at 15 pixels.
  painter.scale(size / 16.0, size / 16.0);

  const QColor body = unlocked ? QColor(0x2e, 0x8b, 0x3c) : QColor(0xb0, 0x3a, 0x2e);
  const QColor outline = body.darker(150);

  // The shackle: a closed arch into the body, or one leg lifted out of it.
  QPainterPath shackle;
  if (unlocked) {
    shackle.moveTo(11.0, 8.0);
    shackle.lineTo(11.0, 4.5);
    shackle.arcTo(QRectF(7.0, 1.5, 8.0, 7.0), 0.0, 180.0);
    shackle.lineTo(7.0, 5.5);
  } else {
    shackle.moveTo(5.0, 8.0);
    shackle.lineTo(5.0, 5.0);
    shackle.arcTo(QRectF(5.0, 1.5, 6.0, 7.0), 180.0, -180.0);
    shackle.lineTo(11.0, 8.0);
  }
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.8, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shackle);

  painter.setPen(QPen(outline, 1.0));
  painter.setBrush(body);
  // The open body sits further left (1.5 against 3.0); the keyhole follows it through `left`.
  const qreal left = unlocked ? 1.5 : 3.0;
  painter.drawRoundedRect(QRectF(left, 7.5, 10.0, 7.5), 1.5, 1.5);

  // The keyhole.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xf4, 0xf4, 0xf4));
  painter.drawEllipse(QPointF(left + 5.0, 10.5), 1.2, 1.2);
  painter.drawRect(QRectF(left + 4.5, 10.5, 1.0, 2.8));
  return pixmap;
}

QIcon LoginIcons::icon(bool unlocked) {
  QIcon icon;
  icon.addPixmap(padlock(unlocked, kSize));
  // With two pixmaps, QIcon can pick the 32-pixel one at doubled density.
  icon.addPixmap(padlock(unlocked, 2 * kSize));
  return icon;
}
