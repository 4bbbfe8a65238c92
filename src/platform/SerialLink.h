#pragma once

// What the accessory link and XMODEM need of a serial line, as an interface
// so that the link's rules can be tested against a scripted line.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The line settings. Ours to choose: 8 data bits, no parity, one stop bit,
// no flow control; only the speed is a setting.
struct SerialLineSettings {
  int baud = 115200;
};

// Which buffers a flush drops.
enum class SerialFlush { input, output, both };

// Moving bytes with time limits: XMODEM needs no more than this.
class ByteLink {
 public:
  virtual ~ByteLink() = default;
  // Writes all `count` bytes within the write time-out: the count written,
  // or -1 (errorText() says why).
  virtual int write(const std::uint8_t* bytes, std::size_t count) = 0;
  // Waits up to `firstByteMs` for the first byte, then takes what follows
  // until a gap longer than `gapMs` or `maximum` bytes: the count read
  // (0 when nothing came), or -1 on a failure of the line.
  virtual int readTimed(std::uint8_t* buffer, std::size_t maximum, int firstByteMs, int gapMs) = 0;
  // Drops what has arrived and not been read.
  virtual void discardInput() = 0;
};

class SerialLink : public ByteLink {
 public:
  virtual bool open(const std::string& path) = 0;
  virtual bool flush(SerialFlush which) = 0;
  virtual bool setLine(const SerialLineSettings& settings) = 0;
  // The time-outs of read(): the wait for the first byte and the longest
  // gap between bytes, in milliseconds.
  virtual bool setReadTimeouts(int firstByteMs, int gapMs) = 0;
  virtual bool setWriteTimeout(int milliseconds) = 0;
  // readTimed() with the time-outs of setReadTimeouts().
  virtual int read(std::uint8_t* buffer, std::size_t maximum) = 0;
  virtual bool writeChar(std::uint8_t character) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The reason of the last failure, with the system's words.
  virtual std::string errorText() const = 0;
  virtual int errorCode() const = 0;
};

}  // namespace platform
