// Modal message boxes, with the styles and answers of the platform the program was first
// written for, so the texts, buttons and icons stay exactly as specified everywhere.
#pragma once

#include <string>

namespace zelm {

enum MessageBoxStyle : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbIconHand = 0x10,  // stop
    kMbIconQuestion = 0x20,
    kMbIconExclamation = 0x30,
    kMbIconAsterisk = 0x40,  // information
    kMbButtonMask = 0xf,
    kMbIconMask = 0xf0,
};

enum MessageBoxAnswer : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdYes = 6,
    kIdNo = 7,
};

class IMessageBox {
  public:
    virtual ~IMessageBox() = default;
    // Shows a modal box and returns the button chosen.
    virtual int Show(const std::string& text, const std::string& caption, unsigned style) = 0;
};

}  // namespace zelm
