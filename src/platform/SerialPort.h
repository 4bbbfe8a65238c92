#pragma once

// A serial port over termios: raw mode, 8N1 without flow control at the
// speed asked for, exclusive use, and reads and writes with time limits.
// Also takes the master side of a pseudo-terminal (the simulated accessory).

#include <string>

#include "platform/SerialLink.h"

namespace platform {

class SerialPort : public SerialLink {
 public:
  SerialPort() = default;
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Takes over an open descriptor (closed with the object).
  static SerialPort adopt(int descriptor);
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;

  // Opens without becoming the controlling terminal and asks for exclusive
  // use (TIOCEXCL); a port another program holds is refused.
  bool open(const std::string& path) override;
  bool flush(SerialFlush which) override;
  // Raw mode, 8N1, no flow control, the speed of `settings`.
  bool setLine(const SerialLineSettings& settings) override;
  bool setReadTimeouts(int firstByteMs, int gapMs) override;
  bool setWriteTimeout(int milliseconds) override;
  int write(const std::uint8_t* bytes, std::size_t count) override;
  int read(std::uint8_t* buffer, std::size_t maximum) override;
  int readTimed(std::uint8_t* buffer, std::size_t maximum, int firstByteMs, int gapMs) override;
  bool writeChar(std::uint8_t character) override;
  void discardInput() override;
  void close() override;
  bool isOpen() const override { return descriptor_ >= 0; }
  std::string errorText() const override { return errorText_; }
  int errorCode() const override { return errorCode_; }
  int descriptor() const { return descriptor_; }

 private:
  bool fail(const std::string& what, int code);

  int descriptor_ = -1;
  int firstByteMs_ = 5000;
  int gapMs_ = 2000;
  int writeTimeoutMs_ = 5000;
  std::string errorText_;
  int errorCode_ = 0;
};

// The system's termios speed constant for `baud`; 0 when it has none.
unsigned serialSpeedConstant(int baud);

}  // namespace platform
