#pragma once

// The simulator's command line:
//   ziv-sim (--devices FILE | --count N --net A.B.C.D/P [...]) [serve options]
//   ziv-sim send-log --to ADDR [--from ADDR] [--port P] --text TEXT [--count N]
//   ziv-sim --help | --version

#include <chrono>
#include <string>
#include <vector>

#include "DeviceSet.h"
#include "LogSender.h"

enum class SimCommand { serve, sendLog, help, version };

struct SimOptions {
  SimCommand command = SimCommand::serve;

  // serve: exactly one source of devices.
  std::string devicesFile;
  bool generateDevices = false;
  DeviceGenerateOptions generate;
  std::string addAddressesInterface;  // empty: the caller has configured the addresses
  std::chrono::milliseconds replySpread{0};
  bool verbose = false;
  std::string recordFile;  // set: the command record (CommandRecord) goes there
  std::string webRecordFile;  // set: the web servers' record (WebServer) goes there

  // send-log
  LogSendOptions log;
};

// Parses the arguments after the program name. False with `error` set (one
// line, naming the option) when they are not a valid command line.
bool parseSimOptions(const std::vector<std::string>& arguments, SimOptions& options,
                     std::string& error);

std::string simUsageText();

// "ziv-sim" and the build's version, one line.
std::string simVersionText();
