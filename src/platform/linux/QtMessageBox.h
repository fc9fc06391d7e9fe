// Message boxes through Qt; without a display the text goes to stderr instead.
#pragma once

#include "app/MessageBox.h"

namespace zelm {

// Creates the process's QApplication on first use. False when there is no display to show
// windows on.
bool EnsureQtApplication();

class QtMessageBox : public IMessageBox {
public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override;
};

}  // namespace zelm
