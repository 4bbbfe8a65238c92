#pragma once

// The desktop program's line for problems the core reports while it runs (a
// refused route change): the main window's status bar.

class QMainWindow;
class DeviceRegistry;
class WindowThreadDispatcher;

// From now on, every problem the search engine reports, on any thread, is
// shown in `window`'s status bar (on the window thread, while the window
// lives). Undo with manager.setProblemListener({}) before `dispatcher` goes.
void showProblemsInStatusBar(DeviceRegistry& manager, WindowThreadDispatcher& dispatcher, QMainWindow& window);
