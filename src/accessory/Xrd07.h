#pragma once

// The XRD-07 backup accessory on a serial port: it stores one device
// configuration. On the way there the configuration is gzip-compressed,
// framed (protocol/Xrd07Frame.h) and sent by XMODEM; on the way back the
// frame is received, checked, unwrapped and decompressed.
//
// Every call returns 0 or -1 and keeps the reason of the last failure in
// errorId (a message number), errorText (the detail) and systemReason (what
// the system or the line said). The buffer files live in a private folder
// of the object's own, removed with it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "accessory/Xrd07Settings.h"
#include "platform/PrivateFolder.h"
#include "platform/Result.h"
#include "platform/SerialLink.h"

class Xrd07 {
 public:
  // Plain text kept at most when a configuration is read back.
  static constexpr std::size_t kMaxPlainSize = 500000;

  // `port` is the serial port's path; `link` replaces the system's port
  // (tests).
  explicit Xrd07(std::string port, Xrd07Settings settings = {}, std::unique_ptr<platform::SerialLink> link = nullptr);
  ~Xrd07();
  Xrd07(const Xrd07&) = delete;
  Xrd07& operator=(const Xrd07&) = delete;

  // The accessory's configuration into `file` (plain text, replaced).
  int readConfig(const std::filesystem::path& file);
  // `file` onto the accessory.
  int writeConfig(const std::filesystem::path& file);

  int errorId() const { return errorId_; }
  const std::string& errorText() const { return errorText_; }
  const std::string& systemReason() const { return systemReason_; }
  // What the user is told after "XRD-07 Fail: ": the text of errorId (the
  // detail when it has none), with the system's reason when there is one.
  std::string failureReason() const;

  // The steps, in the order readConfig and writeConfig run them.
  int openPort();
  int resetAccessory();
  int connectAccessory();
  // openPort, resetAccessory, connectAccessory; the first failure ends it
  // (the port may stay open: closePort).
  int prepare();
  // Frames and sends compressed data; more than one frame carries is
  // refused before anything reaches the port.
  int sendFrame(const std::vector<std::uint8_t>& compressed);
  // A received frame's data, checked and decompressed, into `file`.
  int takeFrame(const std::vector<std::uint8_t>& received, const std::filesystem::path& file);
  void closePort();
  // Where the buffer files are (empty before the first transfer).
  const std::filesystem::path& bufferFolder() const { return buffers_.path(); }

 private:
  int recordFailure(int id, std::string text, std::string systemReason = {});
  int portFailure(int id, std::string text) { return recordFailure(id, std::move(text), link_->errorText()); }
  platform::Result haveBufferFolder();
  std::filesystem::path fileBuffer() const { return buffers_.path() / "xrd07FileBuf"; }
  std::filesystem::path writeBuffer() const { return buffers_.path() / "xrd07WriteBuf"; }

  std::string port_;
  Xrd07Settings settings_;
  std::unique_ptr<platform::SerialLink> link_;
  platform::PrivateFolder buffers_;
  int errorId_ = 0;
  std::string errorText_;
  std::string systemReason_;
};
