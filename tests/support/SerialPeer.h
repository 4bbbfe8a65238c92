#pragma once

// The far end of a serial line for tests: a pseudo-terminal pair and a
// program (lrzsz's sx or rx) started with its standard input on the slave
// side. Its standard output is a pipe: lrzsz flushes its terminal as it
// exits, and over a pseudo-terminal that flush destroys its last answer
// (the acknowledgement of the end) before the master side has read it.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"

namespace testing_support {

class SerialPeer : public platform::ByteLink {
 public:
  SerialPeer();
  ~SerialPeer() override;
  SerialPeer(const SerialPeer&) = delete;
  SerialPeer& operator=(const SerialPeer&) = delete;

  bool ready() const { return terminal_.master >= 0 && fromPeer_.isOpen(); }

  // Starts `argv` in `folder` (stderr to /dev/null); false when it could not
  // be started.
  bool start(const std::vector<std::string>& argv, const std::string& folder);
  // Waits for the program to end: its exit status, or -1.
  int wait();

  // The link as the program's partner: writes go to its standard input,
  // reads come from its standard output.
  int write(const std::uint8_t* bytes, std::size_t count) override { return toPeer_.write(bytes, count); }
  int readTimed(std::uint8_t* buffer, std::size_t maximum, int firstByteMs, int gapMs) override {
    return fromPeer_.readTimed(buffer, maximum, firstByteMs, gapMs);
  }
  void discardInput() override { fromPeer_.discardInput(); }

 private:
  platform::PseudoTerminal terminal_;
  platform::SerialPort toPeer_;
  platform::SerialPort fromPeer_;
  int pipeWriteEnd_ = -1;
  pid_t child_ = -1;
};

}  // namespace testing_support
