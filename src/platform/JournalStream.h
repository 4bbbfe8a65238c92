#pragma once

// Whether standard error is the journal's stream: systemd names the stream
// it connected in JOURNAL_STREAM ("DEVICE:INODE"). Lines then carry a level
// prefix ("<3>", "<4>", "<6>") that the journal turns into their priority.

namespace platform {

bool standardErrorIsJournal();

}  // namespace platform
