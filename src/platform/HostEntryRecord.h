#pragma once

// The host routes and static ARP entries that this program put into the
// system's tables, so that it takes out exactly those and never an entry
// that someone else made. The record is kept in a file of the program
// folder and written before each change, so that the next start can take
// out what a crashed run left behind.
//
// The file, HOSTENTRIES (mode 0600), is text, one line per entry or event,
// fields separated by one space; lines starting with "#" are comments:
//   route <namespace> <interface index> <interface name> <destination> <source address>
//   arp <namespace> <interface index> <interface name> <destination> <MAC text>
//   removed route ... | removed arp ...   (the same fields: that entry is gone)
// <namespace> is the inode number of the network namespace the entry was
// made in; addresses are dotted IPv4, the MAC is "00-90-E8-01-02-03".
// A line that does not read exactly so is ignored. Each change appends a
// line; at open, at removeAll and whenever the removed lines outweigh the
// entries, the file is replaced whole (a renamed temporary file) by the
// entry lines alone.
//
// Every change and removal acts in the network namespace of the calling
// thread, and only on entries made in that namespace. All members may be
// called from any thread; changes are serialised.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostRoutes.h"
#include "platform/MacAddress.h"

namespace platform {

class SingleInstanceLock;

struct InstalledHostEntry {
  enum class Kind { route, arp };
  Kind kind = Kind::route;
  std::uint64_t networkNamespace = 0;
  unsigned interfaceIndex = 0;
  std::string interfaceName;
  std::string destination;
  std::string localAddress;  // route: the preferred source
  MacAddress hardwareAddress{};  // arp: the device's MAC
  bool operator==(const InstalledHostEntry&) const = default;
};

// One entry line, without its line break.
std::string formatHostEntry(const InstalledHostEntry& entry);
// The whole file for these entries: a heading (with the boot it was made
// in, when given) and one line per entry.
std::string formatHostEntries(const std::vector<InstalledHostEntry>& entries, std::string_view bootId = {});
// The entries a file's lines leave recorded, in the order they were made.
std::vector<InstalledHostEntry> parseHostEntries(std::string_view text);
// The boot a file was written in; empty when it does not say (older files).
std::string recordedBootId(std::string_view text);

// This boot's id (/proc/sys/kernel/random/boot_id); empty when unknown.
std::string currentBootId();

// The inode number of the calling thread's network namespace; 0 when unknown.
std::uint64_t currentNetworkNamespace();

class HostEntryRecord {
 public:
  static constexpr const char* kFileName = "HOSTENTRIES";
  // Held while a program keeps the record, so that a second program using
  // the same folder never takes the first one's entries for leftovers.
  static constexpr const char* kLockFileName = "HOSTENTRIES.lock";

  HostEntryRecord();
  ~HostEntryRecord();
  HostEntryRecord(const HostEntryRecord&) = delete;
  HostEntryRecord& operator=(const HostEntryRecord&) = delete;

  struct OpenReport {
    std::size_t removed = 0;  // entries of an earlier run taken out of the tables
    std::size_t kept = 0;     // entries that stay recorded: made in another namespace, or removal refused
    bool otherRunning = false;  // another running program keeps the record: nothing was removed
    std::string error;          // why the record cannot be kept in the folder (then it is kept in memory only)
  };
  // Takes over `folder`/HOSTENTRIES: removes the entries an earlier run left
  // (what this namespace holds of them exactly as recorded), then writes the
  // record anew. A record of an earlier boot removes nothing: its entries
  // went with the restart, and matching ones now are someone else's. Until open, and when another running program keeps the
  // record, entries are recorded in memory only.
  OpenReport open(const std::filesystem::path& folder);
  // Where the record is written; empty while it is kept in memory only.
  std::filesystem::path file() const;

  // Creates the host route, recorded first. When a route of ours to the
  // destination is there already on the same interface, it is replaced
  // instead (`created` false); one of ours on another interface is removed
  // first. A route of someone else with the same destination and metric is
  // left alone (EEXIST).
  HostRouteResult addRoute(const HostRoute& route, bool& created);
  // Creates or overwrites the permanent neighbour entry, recorded first. A
  // permanent entry of someone else for the address on that interface is
  // left alone (EEXIST); a learned one gives way.
  HostRouteResult addArpEntry(unsigned interfaceIndex, const std::string& ipAddress, const MacAddress& mac);

  // Removes the entries of ours for `destination`, on every interface.
  void removeFor(const std::string& destination);
  // At the program's close: removes every entry of ours and takes no new
  // ones from then on (a device thread still ending its connection would
  // leave one behind); returns how many were taken out of the tables. What
  // cannot be removed from here stays recorded.
  std::size_t closeAndRemoveAll();

  std::vector<InstalledHostEntry> entries() const;
  // The reason of the last failed write of the file; empty after a good one.
  std::string lastWriteError() const;

  // True exactly once: at the first call after a change or removal was
  // refused for want of the privilege. The caller then says why, once.
  bool takePrivilegeNotice();

 private:
  enum class Removal { removed, gone, refused, elsewhere };
  Removal removeFromTables(const InstalledHostEntry& entry, std::uint64_t here);
  // Keeps note of a refusal for want of the privilege; returns `result`.
  HostRouteResult noted(HostRouteResult result);
  // Removes the entries that `matches` selects; the caller holds lock_.
  template <typename Matches>
  std::size_t removeWhere(Matches matches);
  // The caller holds lock_ for these three.
  void appendLine(const std::string& line);
  void recordAdded(const InstalledHostEntry& entry);
  void recordRemoved(const InstalledHostEntry& entry);
  // Replaces the file by the entry lines alone and appends to the new one.
  void rewriteFile();
  // rewriteFile() once the removed lines outweigh the entries.
  void shortenFileWhenLong();
  void closeJournal();

  mutable std::mutex lock_;
  std::unique_ptr<SingleInstanceLock> folderLock_;
  std::filesystem::path file_;
  int journal_ = -1;  // the file, open for appending
  std::size_t journalLines_ = 0;
  std::vector<InstalledHostEntry> entries_;
  bool closed_ = false;  // after closeAndRemoveAll
  std::string lastWriteError_;
  std::atomic<bool> privilegeRefused_{false};
  std::atomic<bool> privilegeNoticeTaken_{false};
};

}  // namespace platform
