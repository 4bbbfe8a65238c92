#pragma once

// ziv-sim xrd07: the XRD-07 backup accessory on a pseudo-terminal. It
// answers reset, connect, read and write requests, stores one frame, speaks
// XMODEM, and has switches for the faults a real unit shows.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"
#include "platform/Xmodem.h"

struct AccessorySimOptions {
  // Where the slave's name is linked for the program to open.
  std::string link;
  bool wrongReset = false;       // answers the reset with a foreign pattern
  bool answerConnect = false;    // answers the connect command
  bool flipBit = false;          // hands out the stored frame with one bit flipped
  bool oversizedLength = false;  // hands out the stored frame with a length beyond its data
  bool silentXmodem = false;     // never starts or answers an XMODEM transfer
  platform::XmodemLimits xmodem;
};

// Parses the arguments after "xrd07"; false with `error` for a bad line.
bool parseAccessorySimOptions(const std::vector<std::string>& arguments, AccessorySimOptions& options,
                              std::string& error);
const char* accessorySimUsage();

class AccessorySim {
 public:
  explicit AccessorySim(AccessorySimOptions options) : options_(std::move(options)) {}
  ~AccessorySim();
  AccessorySim(const AccessorySim&) = delete;
  AccessorySim& operator=(const AccessorySim&) = delete;

  // Opens the pseudo-terminal and links its slave at options.link.
  bool start(std::string& error);
  // Serves until `stop` is set.
  void run(const std::atomic<bool>& stop);
  // Serves until the stop signal (the program's entry).
  void runUntilSignal();

  // The frame it holds (as written, without XMODEM's padding).
  std::vector<std::uint8_t> storedFrame() const;
  void storeFrame(std::vector<std::uint8_t> frame);

 private:
  void serve(const std::function<bool()>& stopped);
  void handleCommand(std::uint8_t first, std::uint8_t second);
  void handleRead();
  void handleWrite();

  AccessorySimOptions options_;
  platform::PseudoTerminal terminal_;
  platform::SerialPort line_;
  // The serving thread writes it while a test reads it.
  mutable std::mutex storedLock_;
  std::vector<std::uint8_t> stored_;
};
