/*
 * A SIGHUP handler sets an atomic flag, and takeReloadRequest reads and clears it.
 */
#include "platform/ReloadSignal.h"

#include <signal.h>

#include <atomic>

namespace {

// Lock-free, so that the handler may touch it.
std::atomic<bool> reloadRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onReloadSignal(int) { reloadRequested.store(true); }

}  // namespace

namespace platform {

void installReloadSignalHandler() {
  struct sigaction action {};
  action.sa_handler = onReloadSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
}

// exchange reads and clears the flag in one step, so a SIGHUP arriving between a read and a clear
// is not lost.
bool takeReloadRequest() { return reloadRequested.exchange(false); }

}  // namespace platform
