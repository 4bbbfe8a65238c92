/*
 * Drives the XRD-07 accessory over a serial link and converts between a plain configuration file
 * and the accessory's compressed frame. Both transfers start with prepare (open, reset, connect).
 * readConfig then requests data, receives it by XMODEM, closes the port and hands the bytes to
 * takeFrame. writeConfig compresses the file into a buffer, reads it back, passes it to sendFrame
 * and then closes the port. Every failure goes through recordFailure, which stores the message id,
 * detail and system reason and returns -1, so each step can return its result directly.
 */
#include "accessory/Xrd07.h"

#include <zlib.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "accessory/Xrd07Failure.h"
#include "common/StringTable.h"
#include "platform/AtomicFile.h"
#include "platform/FileStart.h"
#include "platform/SerialPort.h"
#include "platform/Xmodem.h"
#include "protocol/Xrd07Frame.h"

namespace {

constexpr std::uint8_t kResetCommand[] = {0xDC, 0x01};
constexpr std::uint8_t kConnectCommand[] = {0xDE, 0xDE};
constexpr std::uint8_t kReadRequest[] = {0xDA, 0x0D};
constexpr std::uint8_t kWriteRequest[] = {0xDA, 0x0E};

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Far beyond what the accessory's frame can carry compressed; a folder or a
// FIFO named as the file is refused rather than read.
constexpr std::size_t kLargestPlainFile = 16 * 1024 * 1024;

// Reads at most kLargestPlainFile bytes. `opened` separates a file that could not be opened from
// one that failed while being read, and writeConfig turns these into two different messages;
// `bytes` is left as it was on failure.
bool readWhole(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, bool& opened) {
  platform::WholeFile contents = platform::readWholeFile(file, kLargestPlainFile);
  opened = contents.opened;
  if (!opened || contents.errorCode != 0) return false;
  bytes = std::move(contents.bytes);
  return true;
}

// Truncates the file and writes the buffer; the stream state after close covers both a failed
// write and a failed close.
bool writeWhole(const std::filesystem::path& file, const std::uint8_t* bytes, std::size_t count) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

Xrd07::Xrd07(std::string port, Xrd07Settings settings, std::unique_ptr<platform::SerialLink> link)
    : port_(std::move(port)), settings_(std::move(settings)), link_(std::move(link)) {
  // Without an injected link, the object opens the system's serial port itself.
  if (!link_) link_ = std::make_unique<platform::SerialPort>();
}

Xrd07::~Xrd07() { closePort(); }

// Overwrites the previous failure in full, so the three fields always describe the same error.
int Xrd07::recordFailure(int id, std::string text, std::string systemReason) {
  errorId_ = id;
  errorText_ = std::move(text);
  systemReason_ = std::move(systemReason);
  return -1;
}

// Example: errorId_ 226 with a string-table entry gives that text plus the link's reason after a
// space. An id of 0, or one without text, falls back to errorText_.
std::string Xrd07::failureReason() const {
  std::string reason = errorId_ != 0 ? stringResource(errorId_) : "";
  if (reason.empty()) reason = errorText_;
  if (!systemReason_.empty()) reason += (reason.empty() ? "" : " ") + systemReason_;
  return reason;
}

platform::Result Xrd07::haveBufferFolder() { return buffers_.create("ziv-xrd07"); }

void Xrd07::closePort() { link_->close(); }

// Open, flush both directions, line settings, then time-outs. The first step that fails records
// the link's own error text and stops, leaving the port as it is.
int Xrd07::openPort() {
  if (!link_->open(port_)) return portFailure(Xrd07Failure::openPort, "Unable to open serial port!!");
  if (!link_->flush(platform::SerialFlush::both)) return portFailure(Xrd07Failure::flushPort, "Port flush error!!");
  if (!link_->setLine(settings_.line)) {
    return portFailure(Xrd07Failure::lineSettings, "Unable to setup COM port setting");
  }
  if (!link_->setReadTimeouts(settings_.longTimeoutMs, settings_.shortTimeoutMs) ||
      !link_->setWriteTimeout(settings_.longTimeoutMs)) {
    return portFailure(Xrd07Failure::timeouts, "Unable to set time out");
  }
  return 0;
}

int Xrd07::resetAccessory() {
  if (link_->write(kResetCommand, sizeof kResetCommand) <= 0) {
    return portFailure(Xrd07Failure::sendReset, "Send reset xrd07 error!");
  }
  pause(settings_.resetPauseMs);
  // Zeroed so that a short answer leaves zeros, not stale bytes, in the positions the check reads.
  std::uint8_t answer[4] = {0, 0, 0, 0};
  if (link_->read(answer, sizeof answer) <= 0) {
    return recordFailure(Xrd07Failure::receiveReset, "Receive reset xrd07 error!");
  }
  // The accessory's answer may start one byte late, and either byte of the
  // pair is taken as its mark: the accessory has always been read this
  // loosely, and stricter reading would refuse working units.
  const bool valid = answer[0] == settings_.resetAckFirst || answer[1] == settings_.resetAckSecond ||
                     answer[1] == settings_.resetAckFirst || answer[2] == settings_.resetAckSecond;
  if (!valid) return recordFailure(Xrd07Failure::invalidReset, "Parse receive data from xrd07 fail!");
  // Discards whatever else the accessory sent after its answer; the flush's result is not checked.
  link_->flush(platform::SerialFlush::both);
  return 0;
}

int Xrd07::connectAccessory() {
  if (link_->write(kConnectCommand, sizeof kConnectCommand) <= 0) {
    return portFailure(Xrd07Failure::writeConnect, "Write connect command to XRD07 fail!");
  }
  if (!link_->setReadTimeouts(settings_.connectTimeoutMs, settings_.shortTimeoutMs) ||
      !link_->setReadTimeouts(settings_.longTimeoutMs, settings_.shortTimeoutMs)) {
    return portFailure(Xrd07Failure::timeouts, "Unable to set time out");
  }
  // A connected accessory stays silent.
  std::uint8_t answer[4];
  // Three outcomes. Below 0 is a line error and carries the link's reason. Above 0 means the
  // accessory answered and is refused without a system reason. 0, silence until the time-out, is
  // success.
  const int got = link_->read(answer, sizeof answer);
  if (got < 0) return portFailure(Xrd07Failure::readConnect, "Read connect command to XRD07 fail!");
  if (got > 0) return recordFailure(Xrd07Failure::readConnect, "Read connect command to XRD07 fail!");
  return 0;
}

int Xrd07::prepare() {
  if (openPort() != 0) return -1;
  if (resetAccessory() != 0) return -1;
  return connectAccessory();
}

int Xrd07::readConfig(const std::filesystem::path& file) {
  if (prepare() != 0) {
    closePort();
    return -1;
  }
  if (link_->write(kReadRequest, sizeof kReadRequest) <= 0) {
    portFailure(Xrd07Failure::sendDataTag, "Send data tag fail!");
    closePort();
    return -1;
  }
  // Only the arrival of some answer is checked; its bytes are not inspected.
  std::uint8_t tagAnswer[128];
  if (link_->read(tagAnswer, sizeof tagAnswer) <= 0) {
    recordFailure(Xrd07Failure::readDataTag, "Read data tag fail!");
    closePort();
    return -1;
  }
  std::vector<std::uint8_t> received;
  const platform::XmodemOutcome outcome = platform::xmodemReceive(*link_, received, settings_.xmodem);
  // Closed before the frame is processed, so the port is released whether decoding succeeds or
  // not.
  closePort();
  if (!outcome) return recordFailure(Xrd07Failure::xmodemRead, "Read data from XRD-07 by xmodem fail!", outcome.reason);
  return takeFrame(received, file);
}

int Xrd07::takeFrame(const std::vector<std::uint8_t>& received, const std::filesystem::path& file) {
  if (const platform::Result buffers = haveBufferFolder(); !buffers) {
    return recordFailure(Xrd07Failure::openFile, "Open receive file fail!", buffers.reason());
  }
  if (received.empty()) return recordFailure(Xrd07Failure::openFile, "File size is zero!");
  const xrd07::ParsedFrame frame = xrd07::parseFrame(received.data(), received.size());
  switch (frame.check) {
    case xrd07::FrameCheck::good:
      break;
    case xrd07::FrameCheck::tooShort:
    case xrd07::FrameCheck::lengthBeyondData:
      return recordFailure(Xrd07Failure::openFile, "Incorrect file size !");
    case xrd07::FrameCheck::checksumMismatch:
      return recordFailure(Xrd07Failure::fileChecksum, "File check sum error!");
  }
  // The frame's data is the gzip stream; it is written to the buffer file so that gzopen can
  // decompress it from there.
  if (!writeWhole(fileBuffer(), frame.data, frame.dataLength)) {
    return recordFailure(Xrd07Failure::writeFile, "Write file fail!");
  }
  gzFile compressed = gzopen(fileBuffer().c_str(), "rb");
  if (compressed == nullptr) return recordFailure(Xrd07Failure::uncompress, "Uncompress fail!");
  std::vector<std::uint8_t> plain(kMaxPlainSize);
  const int got = gzread(compressed, plain.data(), static_cast<unsigned>(plain.size()));
  // One byte beyond the cut tells a configuration that would be cut short:
  // a truncated one must never reach a device as if it were whole.
  std::uint8_t beyond = 0;
  // Example: a 500000-byte configuration fills the buffer and the extra read gives 0, so it is
  // kept. At 500001 bytes the extra read gives 1 and the whole transfer is refused.
  const int more = got == static_cast<int>(plain.size()) ? gzread(compressed, &beyond, 1) : 0;
  gzclose(compressed);
  if (got < 0 || more < 0) return recordFailure(Xrd07Failure::uncompress, "Uncompress fail!");
  if (more > 0) {
    return recordFailure(Xrd07Failure::uncompress, "Uncompress fail!",
                         "the configuration is larger than " + std::to_string(kMaxPlainSize) + " bytes");
  }
  // A configuration holds the device's secrets: the owner's only, and never
  // half written over an earlier one.
  const std::string_view content(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(got));
  if (const platform::Result written = platform::replaceFileContents(file, content, platform::FileSync::untilBoot);
      !written) {
    return recordFailure(Xrd07Failure::writeFile, "Write file fail!", written.reason());
  }
  return 0;
}

// The file's plain bytes are compressed at level 9 into the write buffer, read back whole and
// sent. The port is closed at the end only, because nothing before sendFrame opens it.
int Xrd07::writeConfig(const std::filesystem::path& file) {
  std::vector<std::uint8_t> plain;
  bool opened = false;
  if (!readWhole(file, plain, opened)) {
    return opened ? recordFailure(Xrd07Failure::readFile, "Read file fail!")
                  : recordFailure(Xrd07Failure::openFile, "Open receive file fail!");
  }
  // An empty configuration is refused before any buffer or port is used.
  if (plain.empty()) return recordFailure(Xrd07Failure::openFile, "Incorrect file size !");
  if (const platform::Result buffers = haveBufferFolder(); !buffers) {
    return recordFailure(Xrd07Failure::compress, "Compress fail!", buffers.reason());
  }
  gzFile out = gzopen(writeBuffer().c_str(), "wb9");
  if (out == nullptr) return recordFailure(Xrd07Failure::compress, "Compress fail!");
  const int written = gzwrite(out, plain.data(), static_cast<unsigned>(plain.size()));
  const int closed = gzclose(out);
  // A short write and a failed close both count, since the gzip output is only complete once the
  // stream is closed.
  if (written != static_cast<int>(plain.size()) || closed != Z_OK) {
    return recordFailure(Xrd07Failure::compress, "Compress fail!");
  }
  std::vector<std::uint8_t> compressed;
  if (!readWhole(writeBuffer(), compressed, opened)) {
    return opened ? recordFailure(Xrd07Failure::readFile, "Read file fail!")
                  : recordFailure(Xrd07Failure::openFile, "Open receive file fail!");
  }
  if (compressed.empty()) return recordFailure(Xrd07Failure::openFile, "Open receive file fail!");
  // Closed after sendFrame whatever its result, since sendFrame can fail after prepare has opened
  // the port.
  const int result = sendFrame(compressed);
  closePort();
  return result;
}

int Xrd07::sendFrame(const std::vector<std::uint8_t>& compressed) {
  // Checked before the port is touched: nothing is said to the accessory
  // about a frame it cannot hold.
  if (compressed.size() > xrd07::kMaxCompressedSize) return recordFailure(Xrd07Failure::frameTooLarge, "File size error!");
  if (prepare() != 0) return -1;
  // Built before the buffer file is written: the write buffer that held the compressed copy is
  // overwritten with the frame, and the compressed bytes are already in memory.
  const std::vector<std::uint8_t> frame = xrd07::buildFrame(compressed);
  if (const platform::Result buffers = haveBufferFolder(); !buffers) {
    return recordFailure(Xrd07Failure::openFile, "Open receive file fail!", buffers.reason());
  }
  if (!writeWhole(writeBuffer(), frame.data(), frame.size())) return recordFailure(Xrd07Failure::writeFile, "Write file fail!");
  if (link_->write(kWriteRequest, sizeof kWriteRequest) <= 0) {
    return portFailure(Xrd07Failure::sendDataTag, "Send data tag error!");
  }
  std::uint8_t ack = 0;
  // A failed read and a wrong acknowledgement byte give the same failure.
  if (link_->read(&ack, 1) <= 0 || ack != settings_.writeAck) {
    return recordFailure(Xrd07Failure::readDataTag, "Read data tag error!");
  }
  // Each unlock character goes out alone, with unlockPauseMs after every character, including the
  // last.
  for (const char character : settings_.unlockSequence) {
    link_->writeChar(static_cast<std::uint8_t>(character));
    pause(settings_.unlockPauseMs);
  }
  const platform::XmodemOutcome outcome = platform::xmodemSend(*link_, frame, settings_.xmodem);
  if (!outcome) return recordFailure(Xrd07Failure::xmodemWrite, "Write into XRD-07 fail!", outcome.reason);
  return 0;
}
