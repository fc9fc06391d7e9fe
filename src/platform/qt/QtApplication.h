// The process's QApplication and the event-loop services built on it.
#pragma once

#include <functional>

#include "base/UiPoster.h"

namespace zelm {

// Creates the process's QApplication on first use. False when there is no display to show
// windows on.
bool EnsureQtApplication();

// Ends the QApplication, if one was made, while the process is still whole: Qt must not be
// torn down by exit handlers after the objects it refers to are gone.
class QtApplicationScope {
  public:
    QtApplicationScope() = default;
    ~QtApplicationScope();
    QtApplicationScope(const QtApplicationScope&) = delete;
    QtApplicationScope& operator=(const QtApplicationScope&) = delete;
};

// Runs functions on the UI thread, in the order they were posted.
UiPoster QtUiPoster();

// Calls onReadable on the UI thread whenever fd has something to read (a signal pipe).
void WatchReadable(int fd, std::function<void()> onReadable);

}  // namespace zelm
