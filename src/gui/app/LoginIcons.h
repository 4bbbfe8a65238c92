#pragma once

// The device list's two login images, drawn in code: a closed padlock for a
// device that is not logged in, an open one for a logged-in device.

#include <QIcon>
#include <QPixmap>

class LoginIcons {
 public:
  static constexpr int kSize = 16;

  static QPixmap padlock(bool unlocked, int size = kSize);
  // Both sizes the list may ask for at normal and doubled pixel density.
  static QIcon icon(bool unlocked);
};
