// Message boxes through Qt; without a display the text goes to stderr instead.
#pragma once

#include "base/MessageBox.h"

namespace zelm {

class QtMessageBox : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override;
};

}  // namespace zelm
