// Message boxes through Qt; without a display the text goes to stderr instead.
#pragma once

#include "app/MessageBox.h"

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

class QtMessageBox : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override;
};

}  // namespace zelm
