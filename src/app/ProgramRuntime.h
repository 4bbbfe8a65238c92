#pragma once

// What every front end does at start and at close: the log folder and the
// start record, the privileged helper (ziv-netadmin), the three UDP threads
// ("receiving" 15802, "sending" 15800, "logging" 515, its sockets opened by
// the helper), the channel loop that runs the records' command channels,
// and their orderly end.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "discovery/TUdpServer.h"
#include "operations/FirmwareUpgradeState.h"
#include "platform/Result.h"

class ChannelLoop;
class SearchManager;

class ProgramRuntime {
 public:
  static constexpr const char* kLogFolderName = "LOGFILES";

  explicit ProgramRuntime(SearchManager& manager);
  ~ProgramRuntime();
  ProgramRuntime(const ProgramRuntime&) = delete;
  ProgramRuntime& operator=(const ProgramRuntime&) = delete;

  // Creates `programFolder`/LOGFILES/ when absent, writes the start record,
  // starts the helper in the calling thread's network namespace with the
  // host entry settings (it removes what a helper killed earlier left),
  // then opens and starts the three UDP threads. A failure, "Cannot create
  // LogFile Folder. " followed by the folder and why, when the log folder
  // cannot be made (then nothing else is started), or naming the UDP thread
  // the system would not create.
  platform::Result start(const std::filesystem::path& programFolder, const AppSettings& settings = AppSettings{});
  // The helper to start instead of the one beside the executable (tests).
  void setNetAdminProgram(std::filesystem::path program) { netAdminProgram_ = std::move(program); }

  // Asks the UDP threads to end and waits for them, stops every record's
  // device work, clears the main table, ends the channel loop, has the
  // helper remove the host routes and ARP entries it made and lets it go.
  void close();

  TUdpServer& receiving() { return *receiving_; }
  TUdpServer& sending() { return *sending_; }
  TUdpServer& logging() { return *logging_; }
  // Command channels connecting or running now in the channel loop.
  std::size_t activeChannels() const;
  // The firmware upgrade the upgrade window runs.
  FirmwareUpgradeState& firmwareUpgrade() { return *firmwareUpgrade_; }


  // One line for every socket that could not be opened and why, with what
  // it means for the user (a busy port, a missing privilege).
  std::vector<std::string> socketProblems() const;
  // True when another program holds the search ports: a search now would
  // take nothing and could disturb it.
  bool searchPortsBusy() const;

 private:
  void startNetAdmin(const AppSettings& settings);
  void removeHostEntries();

  SearchManager& manager_;
  std::unique_ptr<TUdpServer> receiving_;
  std::unique_ptr<TUdpServer> sending_;
  std::unique_ptr<TUdpServer> logging_;
  std::unique_ptr<FirmwareUpgradeState> firmwareUpgrade_;
  // One thread for the command channels of every record, in place of a
  // device thread each: a thousand logins then cost no thread starts.
  std::shared_ptr<ChannelLoop> channelLoop_;
  std::filesystem::path netAdminProgram_;
  bool closed_ = false;
};
