#pragma once

// The command line's stand-in for a window's timer: the main thread waits
// one interval, and Ctrl+C or a termination signal cuts the wait short.

// Waits `intervalMs` milliseconds; false, at once, when a stop signal has come.
bool waitInterval(int intervalMs);
