#include "platform/StopSignal.h"

#include <signal.h>

namespace {

volatile sig_atomic_t stopReceived = 0;

void onStopSignal(int) { stopReceived = 1; }

}  // namespace

namespace platform {

void installStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked wait returns and the loop sees the flag
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool stopSignalReceived() { return stopReceived != 0; }

}  // namespace platform
