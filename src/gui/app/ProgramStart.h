#pragma once

class QApplication;

// The process entry's work after the application exists: the single-instance
// guard, the windows that live as long as the program, the message loop.
// Returns the process exit status.
int runDesktopProgram(QApplication& application);
