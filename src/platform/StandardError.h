#pragma once

// What standard error is connected to: a terminal, which shows progress as
// it moves, or the journal's stream, where systemd names the stream it
// connected in JOURNAL_STREAM ("DEVICE:INODE") and lines carry a level
// prefix ("<3>", "<4>", "<6>") that the journal turns into their priority.

namespace platform {

bool standardErrorIsTerminal();

bool standardErrorIsJournal();

}  // namespace platform
