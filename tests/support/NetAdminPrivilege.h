#pragma once

// Tests of what the program does without CAP_NET_ADMIN, run as root: the
// capability is taken from one thread only, and what that thread starts
// afterwards (threads, and the privileged helper it executes) is without it.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

// Clears a capability from the calling thread's effective set; a program
// root executes from the thread has it again.
inline bool dropFromThisThread(int capability) {
  __user_cap_header_struct capHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &capHeader, data) != 0) return false;
  data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
  return syscall(SYS_capset, &capHeader, data) == 0;
}

inline bool dropNetAdminFromThisThread() { return dropFromThisThread(CAP_NET_ADMIN); }

// Also from the thread's bounding set: a program root executes from this
// thread no longer gets it either. Use on a thread of the test's own that
// ends afterwards.
inline bool dropNetAdminForGood() {
  return prctl(PR_CAPBSET_DROP, CAP_NET_ADMIN, 0, 0, 0) == 0 && dropNetAdminFromThisThread();
}

}  // namespace testing_support
