#pragma once

// Starting the privileged helper, and what the helper does about its own
// process before it takes requests.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/Result.h"

namespace platform {

// The descriptor number at which the helper finds its end of the pair.
inline constexpr int kNetAdminChannelFd = 3;

// Starts `program` (no shell, an empty environment, its own process group so
// that a terminal's Ctrl-C reaches only the program that started it) with
// `channelFd` as its descriptor 3. The child's process id, or why it could
// not be started (permission denied: the caller may not run it).
ResultOf<pid_t> spawnNetAdmin(const std::filesystem::path& program, int channelFd);

// Waits until the process has ended and reaps it; false when it has not
// ended within `timeout` (it is then left running).
bool waitForExit(pid_t pid, std::chrono::milliseconds timeout);

// The helper's own start: ignores the signals a terminal or a session sends
// to a whole group (its end comes from its channel closing), drops the
// environment and closes every descriptor above the channel.
void prepareNetAdminProcess();

// Marks this helper as running in the calling thread's network namespace
// for the rest of its life (an abstract socket, which belongs to the
// namespace), and tells whether another helper runs there: then entries
// with the mark may be that one's, and are no leftovers.
bool otherNetAdminRunning();

}  // namespace platform
