#pragma once

class QGuiApplication;

// The program's name for the desktop: "ZIV Search Utility". It is not set as
// the application's display name: the windowing system would append that to
// every window title ("Search — ZIV Search Utility"), and the titles are to
// read exactly as each window sets them.
void applyProgramIdentity(QGuiApplication& application);
