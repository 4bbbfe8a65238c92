/*
 * Runs the privileged helper as a child process and talks to it one request at a time over a
 * socket pair. start spawns the helper and expects an answer to hello. exchange sends each request
 * and reads its single reply under the lock. stop and removeAllAndClose end the session. The set
 * of addresses with entries lets remove skip requests when nothing was made.
 */
#include "platform/NetAdminClient.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/HostRoutes.h"
#include "platform/NetAdminProcess.h"

namespace platform {

using namespace netadmin;

namespace {

std::filesystem::path ownExecutableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the folder is empty, so the paths built from it are relative ones.
  return error ? std::filesystem::path{} : self.parent_path();
}

}  // namespace

NetAdminClient::~NetAdminClient() { stop(); }

std::filesystem::path NetAdminClient::defaultProgram() {
  const std::filesystem::path folder = ownExecutableFolder();
  const std::filesystem::path beside = folder / kProgramName;
  std::error_code error;
  if (std::filesystem::exists(beside, error)) return beside;
  // For a program in /usr/bin this gives a path under /usr/libexec.
  return (folder / ".." / "libexec" / "ziv-search" / kProgramName).lexically_normal();
}

bool NetAdminClient::start(const std::filesystem::path& program) {
  std::lock_guard hold(lock_);
  // Only the first call starts anything; later calls report whether that first start left a
  // running helper.
  if (started_) return pid_ > 0;
  started_ = true;
  NetAdminChannel ours;
  NetAdminChannel theirs;
  if (!NetAdminChannel::makePair(ours, theirs)) {
    unavailableReason_ = std::string("cannot make the helper's socket pair: ") + std::strerror(errno);
    return false;
  }
  const ResultOf<pid_t> spawned = spawnNetAdmin(program, theirs.handle());
  theirs.close();  // the helper alone holds that end: its closing is our end
  if (!spawned) {
    unavailableReason_ = spawned.reason();
    return false;
  }
  pid_ = spawned.value();
  channel_ = std::move(ours);
  std::string text;
  // The hello round trip shows that the helper runs and answers; the count in its reply is the
  // number of leftover entries it removed at its start.
  const bool sent = channel_.send(formatRequest(makeRequest(Verb::hello)));
  const auto received = sent ? channel_.receive(text, kMaxMessage, kReplyTimeout) : NetAdminChannel::Received::failed;
  const std::optional<Reply> reply = received == NetAdminChannel::Received::message ? parseReply(text) : std::nullopt;
  if (!reply || !*reply) {
    unavailableReason_ = "the helper " + program.string() + " did not answer";
    channel_.close();
    // The channel is closed first so that the helper sees the pair closed; then the helper is
    // waited for, up to the timeout, and its pid is forgotten.
    waitForExit(pid_, kReplyTimeout);
    pid_ = -1;
    return false;
  }
  leftoversRemoved_ = reply->count;
  return true;
}

std::string NetAdminClient::unavailableReason() const {
  std::lock_guard hold(lock_);
  return unavailableReason_;
}

Reply NetAdminClient::exchange(const Request& request, int* passedFd) {
  if (passedFd != nullptr) *passedFd = -1;
  std::lock_guard hold(lock_);
  // After a close, requests fail with ESHUTDOWN; with no helper they fail with EPERM, which noted
  // then counts as a refused privilege.
  if (closed_ || !channel_.isOpen()) return failedReply(closed_ ? ESHUTDOWN : EPERM);
  if (!channel_.send(formatRequest(request))) {
    unavailableReason_ = "the helper has ended";
    channel_.close();
    return failedReply(EPERM);
  }
  std::string text;
  const auto received = channel_.receive(text, kMaxMessage, kReplyTimeout, passedFd);
  const std::optional<Reply> reply = received == NetAdminChannel::Received::message ? parseReply(text) : std::nullopt;
  if (!reply) {
    // Out of step or gone: no later reply could be matched to its request.
    if (passedFd != nullptr && *passedFd >= 0) ::close(*passedFd);
    if (passedFd != nullptr) *passedFd = -1;
    unavailableReason_ = "the helper stopped answering";
    channel_.close();
    return failedReply(EPERM);
  }
  if (request.verb == Verb::route || request.verb == Verb::neighbour) {
    // Only successful route and neighbour requests record the address, so remove asks the helper
    // only about addresses it changed.
    if (*reply) withEntries_.insert(request.address);
  }
  return *reply;
}

Reply NetAdminClient::noted(Reply reply) {
  // Both a refusal by the helper and the EPERM of a missing helper set the flag that
  // takePrivilegeNotice reports.
  if (reply.outcome == Outcome::failed && (reply.errorCode == EPERM || reply.errorCode == EACCES)) {
    privilegeRefused_ = true;
  }
  return reply;
}

Reply NetAdminClient::allow(const std::vector<Ipv4Network>& networks) {
  Request request = makeRequest(Verb::allow);
  request.allowed = networks;
  return noted(exchange(request));
}

Reply NetAdminClient::openLogPort(unsigned interfaceIndex, int& fd) {
  Request request = makeRequest(Verb::logPort);
  request.interfaceIndex = interfaceIndex;
  const Reply reply = exchange(request, &fd);
  // A success without a descriptor becomes EIO, so a caller never gets an ok reply together with
  // an fd of -1.
  if (reply && fd < 0) return failedReply(EIO);
  return reply;
}

Reply NetAdminClient::addRoute(std::uint32_t address, unsigned interfaceIndex) {
  Request request = makeRequest(Verb::route);
  request.address = address;
  request.interfaceIndex = interfaceIndex;
  return noted(exchange(request));
}

Reply NetAdminClient::addNeighbour(std::uint32_t address, unsigned interfaceIndex, const MacAddress& mac) {
  Request request = makeRequest(Verb::neighbour);
  request.address = address;
  request.interfaceIndex = interfaceIndex;
  request.hardwareAddress = mac;
  return noted(exchange(request));
}

Reply NetAdminClient::remove(std::uint32_t address) {
  {
    std::lock_guard hold(lock_);
    // The lock is released before exchange takes it again, because std::mutex is not recursive.
    if (withEntries_.erase(address) == 0) return okReply(0);
  }
  Request request = makeRequest(Verb::remove);
  request.address = address;
  return noted(exchange(request));
}

Reply NetAdminClient::removeAllAndClose() {
  // The removeAll request runs before closed_ is set, since exchange refuses every request once
  // closed_ is set.
  const Reply reply = exchange(makeRequest(Verb::removeAll));
  std::lock_guard hold(lock_);
  closed_ = true;
  withEntries_.clear();
  return reply;
}

void NetAdminClient::stop() {
  pid_t pid = -1;
  {
    std::lock_guard hold(lock_);
    closed_ = true;
    channel_.close();
    // The pid is taken and the channel closed under the lock; the wait for the helper to exit
    // comes after the lock is released.
    pid = pid_;
    pid_ = -1;
  }
  // The helper removes what is left once it sees the pair closed.
  if (pid > 0) waitForExit(pid, kReplyTimeout);
}

bool NetAdminClient::takePrivilegeNotice() {
  if (!privilegeRefused_.load()) return false;
  // exchange returns the earlier value, so only the first caller after a refusal sees false and
  // gets true.
  return !privilegeNoticeTaken_.exchange(true);
}

std::string NetAdminClient::privilegeNotice() const {
  const std::string reason = unavailableReason();
  if (reason.empty()) return std::string(routePrivilegeNotice);
  return "Cannot change routes and ARP entries: " + reason +
         " (only members of the group ziv-netadmin may run it); devices that share an address may be unreachable";
}

bool NetAdminClient::firstRefusalOf(std::uint32_t address) {
  std::lock_guard hold(lock_);
  return refusalsLogged_.insert(address).second;
}

}  // namespace platform
