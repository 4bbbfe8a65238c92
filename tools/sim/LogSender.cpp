/*
 * Sends options.count copies of the text as UDP datagrams from one socket bound to an ephemeral
 * port on the chosen source address. A count of 0 sends nothing and returns true.
 */
#include "LogSender.h"

#include <cerrno>
#include <chrono>
#include <span>

#include "SocketWait.h"
#include "platform/UdpSocket.h"

bool LogSender::send(const LogSendOptions& options) {
  platform::UdpSocket socket;
  const std::string local = options.from.empty() ? "0.0.0.0" : options.from;
  if (!socket.openBound(local, 0)) {
    error_ = "cannot open a UDP socket on " + local + ": " + socket.lastErrorText();
    return false;
  }
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(options.text.data()), options.text.size());
  for (unsigned i = 0; i < options.count; ++i) {
    // A full send queue is waited out, for a while; other errors end the run.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!socket.sendTo(options.to, options.port, bytes)) {
      const int code = socket.lastErrorCode();
      const bool transient = code == EAGAIN || code == EWOULDBLOCK || code == ENOBUFS || code == EINTR;
      if (!transient || std::chrono::steady_clock::now() >= giveUp) {
        error_ = "cannot send to " + options.to + ":" + std::to_string(options.port) + ": " +
                 socket.lastErrorText();
        return false;
      }
      // Waits up to 10 ms for room before the next attempt.
      waitWritable(socket.handle(), std::chrono::milliseconds(10));
    }
  }
  return true;
}
