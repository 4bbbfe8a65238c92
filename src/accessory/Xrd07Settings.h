#pragma once

// The accessory's fixed values and the link's time limits. The three
// accessory values are settings so that another accessory revision needs no
// new program; the defaults are what the accessory answers today.

#include <cstdint>
#include <string>

#include "platform/SerialLink.h"
#include "platform/Xmodem.h"

struct Xrd07Settings {
  // The acknowledgement pair the accessory answers a reset with.
  std::uint8_t resetAckFirst = 0x55;
  std::uint8_t resetAckSecond = 0xAA;
  // The byte that accepts a write request.
  std::uint8_t writeAck = 0x06;
  // Five printable characters that unlock a write.
  std::string unlockSequence = "ZUNLK";

  // The read time-outs: the wait for the first byte, the longest gap.
  int longTimeoutMs = 5000;
  int shortTimeoutMs = 2000;
  // The first value of the connect step's passing read time-out setting.
  int connectTimeoutMs = 1000;
  int resetPauseMs = 300;
  int unlockPauseMs = 50;

  platform::SerialLineSettings line;
  platform::XmodemLimits xmodem;
};
