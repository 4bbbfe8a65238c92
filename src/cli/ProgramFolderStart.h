#pragma once

// The first steps of the commands that work on the program folder's files
// without a search: each says on `err` why it failed.

#include <ostream>

class ProgramStartup;

// The program folder is there (created, private, when absent).
bool programFolderReady(const ProgramStartup& startup, std::ostream& err);
// The installation's scrambling key is loaded, or made on a first run.
bool scramblingKeyReady(ProgramStartup& startup, std::ostream& err);
