/*
 * Keeps a journal file of the host routes and static ARP entries this process installs, so that
 * they can be removed when it closes or at its next start after a crash. The file holds a heading,
 * an optional boot-id line and one line per added entry, with a "removed " line for each later
 * removal; parseHostEntries replays these lines to find what still stands. open takes the folder
 * lock, removes the leftovers of the same boot and writes a fresh file. The add and remove methods
 * then change entries_ and append journal lines under lock_, and rewriteFile compacts the journal
 * once it grows long.
 */
#include "platform/HostEntryRecord.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/Ipv4Text.h"
#include "platform/SingleInstanceLock.h"

namespace platform {

namespace {

// Returned by both add methods once closeAndRemoveAll has run, so nothing is installed that would
// no longer be removed.
HostRouteResult closedResult() { return {false, ESHUTDOWN, "the program is closing: no new host entries"}; }

// Far more than 65,536 devices' entries: a bigger file is not ours.
constexpr std::streamsize kMaximumFileSize = 16 * 1024 * 1024;

constexpr std::string_view kRemovedPrefix = "removed ";

// Replaced whole once the lines outnumber the entries by this much.
constexpr std::size_t kJournalSlack = 1024;

constexpr std::string_view kBootPrefix = "# boot ";

constexpr std::string_view kHeading =
    "# Host routes and static ARP entries made by the ZIV Search Utility; removed when it closes,\n"
    "# or at its next start after a crash. Fields: [removed] kind namespace index interface destination source|MAC\n";

// Splits at every single space and keeps empty fields: "a  b" gives three fields and an empty line
// one, so doubled or trailing spaces make a line fail the six-field check.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  // from_chars must consume the whole field and fit Number, so "12x" or a value that overflows is
  // rejected.
  if (text.empty() || text.size() > 20) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool isDotted(std::string_view text) {
  return parseIpv4(text).has_value();
}

// Accepts a name shorter than IF_NAMESIZE, which leaves room for the terminator, with no slash,
// colon, space, control character or DEL, so it stays one field of a line.
bool isInterfaceName(std::string_view text) {
  if (text.empty() || text.size() >= IF_NAMESIZE) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    return c == '/' || c == ':' || static_cast<unsigned char>(c) <= ' ' || c == '\x7f';
  });
}

// Takes a line without its "removed " prefix: kind, namespace, nonzero index, interface name,
// dotted destination, then a dotted local address for a route or MAC text for arp. Any other shape
// returns false and leaves entry partly filled.
bool parseLine(std::string_view line, InstalledHostEntry& entry) {
  const std::vector<std::string_view> fields = fieldsOf(line);
  if (fields.size() != 6) return false;
  if (fields[0] == "route") {
    entry.kind = InstalledHostEntry::Kind::route;
  } else if (fields[0] == "arp") {
    entry.kind = InstalledHostEntry::Kind::arp;
  } else {
    return false;
  }
  if (!parseNumber(fields[1], entry.networkNamespace) || !parseNumber(fields[2], entry.interfaceIndex) ||
      entry.interfaceIndex == 0 || !isInterfaceName(fields[3]) || !isDotted(fields[4])) {
    return false;
  }
  entry.interfaceName = fields[3];
  entry.destination = fields[4];
  if (entry.kind == InstalledHostEntry::Kind::route) {
    if (!isDotted(fields[5])) return false;
    entry.localAddress = fields[5];
    return true;
  }
  const std::optional<MacAddress> mac = parseMacText(fields[5]);
  if (!mac) return false;
  entry.hardwareAddress = *mac;
  return true;
}

// Empty when the index names no interface now; callers read that as "no such interface" or as a
// mismatch with a recorded name.
std::string interfaceNameOf(unsigned interfaceIndex) {
  char name[IF_NAMESIZE] = {};
  if (if_indextoname(interfaceIndex, name) == nullptr) return {};
  return name;
}

// Reads at most kMaximumFileSize bytes; a missing or unreadable file reads as empty, which gives
// no entries and no boot id.
std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(static_cast<std::size_t>(kMaximumFileSize), '\0');
  in.read(text.data(), kMaximumFileSize);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// These codes mean the process lacks the right, not that the entry is gone, so such entries stay
// recorded.
bool refusedForPrivilege(const HostRouteResult& result) {
  return result.errorCode == EPERM || result.errorCode == EACCES;
}

}  // namespace

// Example: a route in namespace 5 on index 2 named eth0 gives "route 5 2 eth0 D S", with D and S
// the dotted addresses. parseHostEntries uses the same text as the key that pairs an addition with
// its removal.
std::string formatHostEntry(const InstalledHostEntry& entry) {
  const bool route = entry.kind == InstalledHostEntry::Kind::route;
  return std::string(route ? "route " : "arp ") + std::to_string(entry.networkNamespace) + ' ' +
         std::to_string(entry.interfaceIndex) + ' ' + entry.interfaceName + ' ' + entry.destination + ' ' +
         (route ? entry.localAddress : formatMacText(entry.hardwareAddress));
}

std::string formatHostEntries(const std::vector<InstalledHostEntry>& entries, std::string_view bootId) {
  std::string text(kHeading);
  // The boot line is written only when an id is known; without it, a later start treats the file
  // as from its own boot.
  if (!bootId.empty()) text += std::string(kBootPrefix) + std::string(bootId) + '\n';
  for (const InstalledHostEntry& entry : entries) text += formatHostEntry(entry) + '\n';
  return text;
}

// Each added line becomes an entry, and each removal cancels the latest entry with the same text
// that still stands. Example: add A, add A, remove A leaves the first A. A removal with nothing to
// cancel, a comment, or a malformed line is skipped, and the survivors keep file order.
std::vector<InstalledHostEntry> parseHostEntries(std::string_view text) {
  std::vector<InstalledHostEntry> made;
  std::vector<bool> removed;
  // Entry line -> the entries of that line not removed yet, latest last.
  std::unordered_map<std::string, std::vector<std::size_t>> standing;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const bool removal = line.starts_with(kRemovedPrefix);
    if (removal) line.remove_prefix(kRemovedPrefix.size());
    InstalledHostEntry entry;
    if (line.empty() || line.front() == '#' || !parseLine(line, entry)) continue;
    std::vector<std::size_t>& same = standing[formatHostEntry(entry)];
    if (!removal) {
      same.push_back(made.size());
      made.push_back(std::move(entry));
      removed.push_back(false);
    } else if (!same.empty()) {
      removed[same.back()] = true;
      same.pop_back();
    }
  }
  std::vector<InstalledHostEntry> entries;
  for (std::size_t n = 0; n < made.size(); ++n) {
    if (!removed[n]) entries.push_back(std::move(made[n]));
  }
  return entries;
}

// Searches only the leading "#" lines; the first other line, empty ones included, ends the search.
std::string recordedBootId(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.starts_with(kBootPrefix)) return std::string(line.substr(kBootPrefix.size()));
    if (!line.starts_with('#')) break;  // the heading ends where the entries begin
    start = end + 1;
  }
  return {};
}

// Empty when the id cannot be read, and the record then gets no boot line.
std::string currentBootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// The inode number of this thread's network namespace identifies it; 0 when it cannot be read.
std::uint64_t currentNetworkNamespace() {
  struct stat info {};
  if (::stat("/proc/thread-self/ns/net", &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_ino);
}

HostEntryRecord::HostEntryRecord() = default;
HostEntryRecord::~HostEntryRecord() { closeJournal(); }

HostEntryRecord::OpenReport HostEntryRecord::open(const std::filesystem::path& folder) {
  OpenReport report;
  std::lock_guard hold(lock_);
  // The lock is stored only once acquired, so a second instance touches neither the tables nor the
  // file.
  auto folderLock = std::make_unique<SingleInstanceLock>(folder / kLockFileName);
  switch (folderLock->acquire()) {
    case SingleInstanceLock::Status::acquired:
      break;
    case SingleInstanceLock::Status::alreadyRunning:
      report.otherRunning = true;
      return report;
    case SingleInstanceLock::Status::unavailable:
      report.error = folderLock->lastError();
      return report;
  }
  folderLock_ = std::move(folderLock);
  file_ = folder / kFileName;

  const std::uint64_t here = currentNetworkNamespace();
  const std::string recorded = readWholeFile(file_);
  const std::string recordedBoot = recordedBootId(recorded);
  // A file without a boot line counts as this boot, so its leftovers are still removed.
  const bool earlierBoot = !recordedBoot.empty() && recordedBoot != currentBootId();
  std::vector<InstalledHostEntry> kept;
  // Entries from an earlier boot are not parsed at all, because the restart cleared them. Example:
  // a leftover refused with EPERM is kept and counted in report.kept, while one whose interface
  // has vanished is dropped without being counted.
  for (InstalledHostEntry& leftover : earlierBoot ? std::vector<InstalledHostEntry>{} : parseHostEntries(recorded)) {
    switch (removeFromTables(leftover, here)) {
      case Removal::removed:
        ++report.removed;
        break;
      case Removal::gone:
        break;
      case Removal::refused:
      case Removal::elsewhere:
        kept.push_back(std::move(leftover));
        break;
    }
  }
  report.kept = kept.size();
  // Entries made before the record had its file stay recorded with them.
  kept.insert(kept.end(), std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()));
  entries_ = std::move(kept);
  // Writes the survivors with this boot's id as a new file and reopens it as the journal for later
  // lines.
  rewriteFile();
  report.error = lastWriteError_;
  return report;
}

std::filesystem::path HostEntryRecord::file() const {
  std::lock_guard hold(lock_);
  return file_;
}

// created tells whether createHostRoute was called; it stays false when an existing route of ours
// was replaced or its replace failed with an error other than ENOENT.
HostRouteResult HostEntryRecord::addRoute(const HostRoute& route, bool& created) {
  created = false;
  std::lock_guard hold(lock_);
  if (closed_) return closedResult();
  const std::uint64_t here = currentNetworkNamespace();
  InstalledHostEntry entry{InstalledHostEntry::Kind::route, here, route.interfaceIndex,
                           interfaceNameOf(route.interfaceIndex), route.destination, route.localAddress, {}};
  // An index with no interface is refused before anything is recorded.
  if (entry.interfaceName.empty()) return {false, ENODEV, "no interface " + std::to_string(route.interfaceIndex)};

  const bool ours = std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
  if (ours) {
    HostRouteResult replaced = noted(replaceHostRoute(route));
    // A successful replace returns here; ENOENT means the route vanished, so it is created again
    // below.
    if (replaced || replaced.errorCode != ENOENT) return replaced;
    // Ours, but taken out by someone since: made anew below, still recorded.
  } else {
    // One destination, one route of ours: the one through another interface goes.
    removeWhere([&](const InstalledHostEntry& other) {
      return other.kind == InstalledHostEntry::Kind::route && other.destination == route.destination;
    });
    entries_.push_back(entry);
    recordAdded(entry);  // before the change: a crash right after it still finds it recorded
  }
  created = true;
  HostRouteResult result = noted(createHostRoute(route));
  // On failure the entry is forgotten and a removal line is written, so the journal replays to the
  // entries held before the call.
  if (!result) {
    std::erase(entries_, entry);
    recordRemoved(entry);
  }
  shortenFileWhenLong();
  return result;
}

HostRouteResult HostEntryRecord::addArpEntry(unsigned interfaceIndex, const std::string& ipAddress,
                                             const MacAddress& mac) {
  std::lock_guard hold(lock_);
  if (closed_) return closedResult();
  const std::uint64_t here = currentNetworkNamespace();
  const InstalledHostEntry entry{InstalledHostEntry::Kind::arp, here, interfaceIndex, interfaceNameOf(interfaceIndex),
                                 ipAddress, {}, mac};
  if (entry.interfaceName.empty()) return {false, ENODEV, "no interface " + std::to_string(interfaceIndex)};

  // One ARP entry of ours per namespace, interface and address: a new MAC for the same slot
  // replaces the recorded one.
  const auto sameSlot = [&](const InstalledHostEntry& other) {
    return other.kind == InstalledHostEntry::Kind::arp && other.networkNamespace == here &&
           other.interfaceIndex == interfaceIndex && other.destination == ipAddress;
  };
  // Only a slot not yet ours is read for a permanent entry, and a failed read fails the call.
  const auto previous = std::find_if(entries_.begin(), entries_.end(), sameSlot);
  if (previous == entries_.end()) {
    NeighbourEntry present;
    const HostRouteResult read = noted(readNeighbour(interfaceIndex, ipAddress, present));
    if (!read) return read;
    if (present.present && present.permanent) {
      // An administrator's static entry: not ours to overwrite, nor later to delete.
      return {false, EEXIST,
              "create ARP entry " + ipAddress + " on interface " + std::to_string(interfaceIndex) +
                  ": a permanent entry made by someone else is there"};
    }
  }
  // Identical to ours: made again without touching the journal.
  if (previous != entries_.end() && *previous == entry) {
    return noted(createStaticArpEntry(interfaceIndex, ipAddress, mac));  // ours already: made anew
  }
  // The displaced entry is kept so that a failed create can record it again.
  std::optional<InstalledHostEntry> replaced;
  if (previous != entries_.end()) {
    replaced = *previous;
    entries_.erase(previous);
    recordRemoved(*replaced);
  }
  entries_.push_back(entry);
  recordAdded(entry);
  HostRouteResult result = noted(createStaticArpEntry(interfaceIndex, ipAddress, mac));
  if (!result) {
    std::erase(entries_, entry);
    recordRemoved(entry);
    if (replaced) {
      entries_.push_back(*replaced);
      recordAdded(*replaced);
    }
  }
  shortenFileWhenLong();
  return result;
}

// Removes every recorded entry of either kind for the destination, on any interface; refused
// entries and those of another namespace stay recorded.
void HostEntryRecord::removeFor(const std::string& destination) {
  std::lock_guard hold(lock_);
  removeWhere([&](const InstalledHostEntry& entry) { return entry.destination == destination; });
  shortenFileWhenLong();
}

// closed_ is set under the lock first, so later adds fail. The count covers only entries actually
// deleted from the tables, and entries that could not be removed are written to the fresh file.
std::size_t HostEntryRecord::closeAndRemoveAll() {
  std::lock_guard hold(lock_);
  closed_ = true;
  const std::size_t removed = removeWhere([](const InstalledHostEntry&) { return true; });
  rewriteFile();
  return removed;
}

// Rebuilds entries_ from the entries that do not match and the matches that could not be removed.
// Gone entries are journaled as removed but not counted, and the count returned covers the
// deletions from the tables.
template <typename Matches>
std::size_t HostEntryRecord::removeWhere(Matches matches) {
  const std::uint64_t here = currentNetworkNamespace();
  std::size_t removed = 0;
  std::vector<InstalledHostEntry> kept;
  for (InstalledHostEntry& entry : entries_) {
    if (!matches(entry)) {
      kept.push_back(std::move(entry));
      continue;
    }
    switch (removeFromTables(entry, here)) {
      case Removal::removed:
        ++removed;
        recordRemoved(entry);
        break;
      case Removal::gone:
        recordRemoved(entry);
        break;
      case Removal::refused:
      case Removal::elsewhere:
        kept.push_back(std::move(entry));
        break;
    }
  }
  entries_ = std::move(kept);
  return removed;
}

// An entry of another namespace is never touched, and a missing or renamed interface means gone
// before any delete is tried. Any failure other than a privilege refusal also counts as gone, so
// the entry is forgotten.
HostEntryRecord::Removal HostEntryRecord::removeFromTables(const InstalledHostEntry& entry, std::uint64_t here) {
  if (entry.networkNamespace != here) return Removal::elsewhere;
  // The interface is gone, and its entries with it (or the index now names
  // another interface, whose entries are not ours).
  if (interfaceNameOf(entry.interfaceIndex) != entry.interfaceName) return Removal::gone;
  const HostRouteResult result =
      noted(entry.kind == InstalledHostEntry::Kind::route
                ? deleteHostRoute(entry.destination, entry.interfaceIndex, entry.localAddress)
                : deleteStaticArpEntry(entry.interfaceIndex, entry.destination, entry.hardwareAddress));
  if (result) return Removal::removed;
  return refusedForPrivilege(result) ? Removal::refused : Removal::gone;
}

// Does nothing before open or after a failed reopen; journalLines_ also counts lines whose write
// failed.
void HostEntryRecord::appendLine(const std::string& line) {
  if (journal_ < 0) return;
  // One short write with O_APPEND: a crash leaves the line whole or a torn
  // last line, which reads as nothing.
  const std::string text = line + '\n';
  if (::write(journal_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    lastWriteError_ = "cannot write " + file_.string() + ": " + std::strerror(errno);
  }
  ++journalLines_;
}

void HostEntryRecord::recordAdded(const InstalledHostEntry& entry) { appendLine(formatHostEntry(entry)); }

void HostEntryRecord::recordRemoved(const InstalledHostEntry& entry) {
  appendLine(std::string(kRemovedPrefix) + formatHostEntry(entry));
}

// Example: with 10 entries and a slack of 1024, the file is rewritten once it holds more than 1044
// lines.
void HostEntryRecord::shortenFileWhenLong() {
  if (journalLines_ > 2 * entries_.size() + kJournalSlack) rewriteFile();
}

void HostEntryRecord::rewriteFile() {
  // Before open no file is known, so entries made then live only in memory until open writes them.
  if (file_.empty()) return;
  // The rename puts a new file in place, so the old journal descriptor is closed and appends go to
  // the new file.
  closeJournal();
  // Routes and neighbour entries do not outlive the machine's restart: the
  // record need not either, so it is not synced to the disk.
  if (!replaceFileContents(file_, formatHostEntries(entries_, currentBootId()), lastWriteError_, FileSync::untilBoot)) {
    return;
  }
  // O_NOFOLLOW refuses to open through a symlink at the record's path.
  journal_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (journal_ < 0) lastWriteError_ = "cannot open " + file_.string() + ": " + std::strerror(errno);
  // The fresh file holds one line per entry, so the count restarts there.
  journalLines_ = entries_.size();
}

void HostEntryRecord::closeJournal() {
  if (journal_ >= 0) ::close(journal_);
  journal_ = -1;
}

// Every table call goes through here, so any privilege refusal sets the flag, and it stays set.
HostRouteResult HostEntryRecord::noted(HostRouteResult result) {
  if (refusedForPrivilege(result)) privilegeRefused_.store(true);
  return result;
}

// True at most once: the first call after a refusal takes the notice, and later calls return
// false.
bool HostEntryRecord::takePrivilegeNotice() {
  return privilegeRefused_.load() && !privilegeNoticeTaken_.exchange(true);
}

std::vector<InstalledHostEntry> HostEntryRecord::entries() const {
  std::lock_guard hold(lock_);
  return entries_;
}

std::string HostEntryRecord::lastWriteError() const {
  std::lock_guard hold(lock_);
  return lastWriteError_;
}

}  // namespace platform
