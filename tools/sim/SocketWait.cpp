/*
 * Polls the socket once for writability, up to the time-out, and ignores the outcome.
 */
#include "SocketWait.h"

#include <poll.h>

void waitWritable(int socketHandle, std::chrono::milliseconds timeout) {
  pollfd entry{socketHandle, POLLOUT, 0};
  ::poll(&entry, 1, static_cast<int>(timeout.count()));
}
