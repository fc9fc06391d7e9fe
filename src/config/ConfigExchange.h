// The configuration dialog's fields and how they meet its controls: one table of {control,
// field, kind, range}, walked in its order to show the fields (push) or to read and validate
// what the controls hold (pull).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/MessageBox.h"
#include "config/ConfigView.h"
#include "config/DialogTemplate.h"

namespace zelm {

// The dialog's fields. The pending values and the flags are the logic's; the others mirror a
// control and are what the exchange moves.
struct ConfigFields {
    int m_nPasswordDelay = 0;     // pending "PasswordDelay"
    int m_nMouseSensitivity = 0;  // pending "MouseSensitivity"
    int m_nVideoSize = 0;         // pending "VideoSize"
    bool m_bOptionsChanged = false;
    bool m_bListChanged = false;
    int m_bSpanMonitors = 0;
    int m_bRandom = 0;
    int m_bMute = 0;
    int m_nPasswordDelayText = 0;  // the numbers in the edits, exchanged to be validated
    int m_nMouseSensitivityText = 0;
    int m_bMaintainAspect = 0;
    int m_nVideoSizeNum = -1;  // the selected size button's index, -1 for none
    std::string m_strVersion;
};

enum class ExchangeKind {
    kCheck,       // a check box and a 0/1 field: checked shows 1 only, and reads back as 1
    kInteger,     // an edit holding an integer within the item's range
    kRadioGroup,  // the radio group starting at the control, and the checked button's index
    kLabel,       // a static showing a text field; shown only, never read back
};

struct ExchangeItem {
    int id;
    ExchangeKind kind;
    int ConfigFields::*number;        // every kind but kLabel
    std::string ConfigFields::*text;  // kLabel
    int low, high;                    // kInteger: the range the prompt names
};

// The configuration dialog's exchange, in its order.
std::span<const ExchangeItem> ConfigExchange();

inline constexpr int kPasswordDelayMin = 0;
inline constexpr int kPasswordDelayMax = 60;
inline constexpr int kMouseSensitivityMin = 1;
inline constexpr int kMouseSensitivityMax = 100;

// The prompt for an edit that must hold an integer from low to high, or nothing when it does.
std::optional<std::string> IntegerFieldError(const std::string& text, int low, int high);

// Push (pull false) shows every field in its control. Pull reads the controls into the fields
// in table order and stops at the first edit that fails: its prompt is shown, the edit gets the
// focus, and that field and the ones after it keep their values. False when a pull stopped.
// A radio group's buttons are those of `dialog`.
bool ExchangeData(const DialogTemplate& dialog, std::span<const ExchangeItem> items,
                  IConfigView& view, IMessageBox& messages, ConfigFields& fields, bool pull);

}  // namespace zelm
