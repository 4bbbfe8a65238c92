/*
 * Simulates an accessory on a pseudo-terminal. start opens the terminal, gives line_ a duplicate
 * of the master and links the slave's name at the configured path. run and runUntilSignal both go
 * through serve, which reads two-byte commands and dispatches them to handleCommand, then to
 * handleRead or handleWrite. A single stored frame is shared between the serving thread and
 * callers of storedFrame and storeFrame under storedLock_. The options switch individual answers
 * to faulty ones.
 */
#include "AccessorySim.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/StopSignal.h"
#include "protocol/Xrd07Frame.h"

namespace {

// These byte sequences are sent as they stand. The second one replaces the reset answer when
// wrongReset is set.
constexpr std::uint8_t kResetAck[] = {0x55, 0xAA};
constexpr std::uint8_t kForeignPattern[] = {0x12, 0x34};
constexpr std::uint8_t kWriteAck = 0x06;
constexpr char kUnlock[] = "ZUNLK";
// Any bytes before the read transfer: the program does not look at them.
constexpr std::uint8_t kReadTagAnswer[] = {'R', 'D', '\r', '\n'};

}  // namespace

const char* accessorySimUsage() {
  return "ziv-sim xrd07 --link PATH [--wrong-reset] [--answer-connect] [--flip-bit] [--oversized-length]\n"
         "              [--silent-xmodem]\n";
}

// Arguments are read in order, and a repeated --link keeps the last path. A --link with no
// following value falls to the error branch.
bool parseAccessorySimOptions(const std::vector<std::string>& arguments, AccessorySimOptions& options,
                              std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--link" && i + 1 < arguments.size()) {
      options.link = arguments[++i];
    } else if (argument == "--wrong-reset") {
      options.wrongReset = true;
    } else if (argument == "--answer-connect") {
      options.answerConnect = true;
    } else if (argument == "--flip-bit") {
      options.flipBit = true;
    } else if (argument == "--oversized-length") {
      options.oversizedLength = true;
    } else if (argument == "--silent-xmodem") {
      options.silentXmodem = true;
    } else {
      error = "xrd07: unknown or incomplete argument '" + argument + "'";
      return false;
    }
  }
  // Every switch is optional, but a run without a link path is refused.
  if (options.link.empty()) {
    error = "xrd07: --link PATH is needed";
    return false;
  }
  return true;
}

// The link is removed only if start got a slave name and the path is still a symlink, so a regular
// file placed there later is kept.
AccessorySim::~AccessorySim() {
  if (!terminal_.slaveName.empty()) {
    std::error_code ignored;
    if (std::filesystem::is_symlink(options_.link, ignored)) std::filesystem::remove(options_.link, ignored);
  }
  line_.close();
  platform::closePseudoTerminal(terminal_);
}

bool AccessorySim::start(std::string& error) {
  terminal_ = platform::openPseudoTerminal();
  if (terminal_.master < 0) {
    error = terminal_.errorText;
    return false;
  }
  // line_ gets a duplicate of the master descriptor, not the master itself, and the destructor
  // closes line_ and the terminal separately.
  line_ = platform::SerialPort::adopt(::dup(terminal_.master));
  std::error_code failed;
  // A stale symlink from an earlier run is removed first. Anything else at that path makes
  // create_symlink fail and start return false.
  if (std::filesystem::is_symlink(options_.link, failed)) std::filesystem::remove(options_.link, failed);
  std::filesystem::create_symlink(terminal_.slaveName, options_.link, failed);
  if (failed) {
    error = "cannot link " + options_.link + ": " + failed.message();
    return false;
  }
  return true;
}

std::vector<std::uint8_t> AccessorySim::storedFrame() const {
  std::lock_guard hold(storedLock_);
  return stored_;
}

void AccessorySim::storeFrame(std::vector<std::uint8_t> frame) {
  std::lock_guard hold(storedLock_);
  stored_ = std::move(frame);
}

// Stopping is checked once per loop, so it takes effect only after the current timed read or
// command has finished.
void AccessorySim::run(const std::atomic<bool>& stop) {
  serve([&stop] { return stop.load(); });
}

void AccessorySim::runUntilSignal() { serve(platform::stopSignalReceived); }

void AccessorySim::serve(const std::function<bool()>& stopped) {
  while (!stopped()) {
    std::uint8_t byte = 0;
    if (line_.readTimed(&byte, 1, 100, 0) != 1) {
      // No one has the line open: the master reads an error at once.
      if (line_.errorCode() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Bytes other than the three command leads are dropped, so the loop falls back into step on
    // the next lead byte.
    if (byte != 0xDC && byte != 0xDE && byte != 0xDA) continue;
    std::uint8_t second = 0;
    // If no second byte arrives within the longer wait, the lead byte is discarded and no answer
    // is sent.
    if (line_.readTimed(&second, 1, 1000, 0) == 1) handleCommand(byte, second);
  }
}

// Any pair not listed gets no answer; for example, 0xDC followed by 0x02 is ignored. Connect is
// answered with a single zero byte only when answerConnect is set.
void AccessorySim::handleCommand(std::uint8_t first, std::uint8_t second) {
  if (first == 0xDC && second == 0x01) {
    if (options_.wrongReset) {
      line_.write(kForeignPattern, sizeof kForeignPattern);
    } else {
      line_.write(kResetAck, sizeof kResetAck);
    }
  } else if (first == 0xDE && second == 0xDE) {
    if (options_.answerConnect) {
      const std::uint8_t answer = 0x00;
      line_.write(&answer, 1);
    }
  } else if (first == 0xDA && second == 0x0D) {
    handleRead();
  } else if (first == 0xDA && second == 0x0E) {
    handleWrite();
  }
}

void AccessorySim::handleRead() {
  // This answer goes out even with silentXmodem set, so the program sees the reply and then no
  // transfer.
  line_.write(kReadTagAnswer, sizeof kReadTagAnswer);
  if (options_.silentXmodem) return;
  std::vector<std::uint8_t> frame = storedFrame();
  // flipBit changes the lowest bit of the first byte after the header, and only when the frame has
  // data past the header.
  if (options_.flipBit && frame.size() > xrd07::kHeaderSize) frame[xrd07::kHeaderSize] ^= 0x01;
  // The first four bytes are overwritten with size + 4096 in little-endian order; a 100-byte
  // frame, for instance, claims 4196. The stored frame is untouched because this is a copy.
  if (options_.oversizedLength && frame.size() >= 4) {
    xrd07::writeLittleEndian32(frame.data(), static_cast<std::uint32_t>(frame.size() + 4096));
  }
  platform::xmodemSend(line_, frame, options_.xmodem);
}

void AccessorySim::handleWrite() {
  // The acknowledgement comes first. Then exactly five bytes matching kUnlock must arrive, or the
  // write ends without a transfer.
  line_.writeChar(kWriteAck);
  std::uint8_t unlock[5] = {};
  if (line_.readTimed(unlock, sizeof unlock, 2000, 500) != 5 ||
      std::string(unlock, unlock + 5) != kUnlock || options_.silentXmodem) {
    return;
  }
  std::vector<std::uint8_t> received;
  if (!platform::xmodemReceive(line_, received, options_.xmodem)) return;
  const xrd07::ParsedFrame frame = xrd07::parseFrame(received.data(), received.size());
  // Kept as written, without XMODEM's padding, when the frame holds.
  if (frame.check == xrd07::FrameCheck::good) received.resize(xrd07::kHeaderSize + frame.dataLength);
  // The new frame replaces the previous one whatever its check result.
  storeFrame(std::move(received));
}
