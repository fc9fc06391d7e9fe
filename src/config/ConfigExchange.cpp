/*
 * Carries values between ConfigFields and the dialog's controls by walking a table whose rows
 * point at their field through member pointers. ExchangeData hands the rows one by one to Push or
 * to Pull, and the row's kind picks both the view calls and the pointer that is followed. Integer
 * edits pass through IntegerFieldError before their field is written, and a refusal there ends the
 * walk. Radio rows take their buttons from the dialog template, so a radio field holds a position
 * in template order.
 */
#include "config/ConfigExchange.h"

#include "settings/Settings.h"

namespace zelm {

std::span<const ExchangeItem> ConfigExchange() {
    using K = ExchangeKind;
    using F = ConfigFields;
    // With both edits wrong, the password delay is reported first because its row comes first. The
    // radio row must name the button that carries kStyleGroup, or RadioGroup finds no buttons.
    static const ExchangeItem items[] = {
        {kCtlSpanMonitors, K::kCheck, &F::m_bSpanMonitors, nullptr, 0, 0},
        {kCtlRandom, K::kCheck, &F::m_bRandom, nullptr, 0, 0},
        {kCtlMute, K::kCheck, &F::m_bMute, nullptr, 0, 0},
        {kCtlPasswordDelay, K::kInteger, &F::m_nPasswordDelayText, nullptr, kPasswordDelayMin,
         kPasswordDelayMax},
        {kCtlMouseSensitivity, K::kInteger, &F::m_nMouseSensitivityText, nullptr,
         kMouseSensitivityMin, kMouseSensitivityMax},
        {kCtlMaintainAspect, K::kCheck, &F::m_bMaintainAspect, nullptr, 0, 0},
        {kCtlSize320, K::kRadioGroup, &F::m_nVideoSizeNum, nullptr, 0, 0},
        {kCtlVersion, K::kLabel, nullptr, &F::m_strVersion, 0, 0},
    };
    return items;
}

std::optional<std::string> IntegerFieldError(const std::string& text, int low, int high) {
    const std::string range =
        "Enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::size_t end = text.size();
    // Stopping at i keeps an all-blank text in bounds: for three spaces both i and end are 3, and
    // digits is empty.
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    std::string digits = text.substr(i, end - i);
    std::size_t pos = (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) ? 1 : 0;
    // Catches an empty text as well as a lone sign: "-" gives pos 1 and size 1.
    if (pos == digits.size())
        return "Enter an integer.";
    for (std::size_t k = pos; k < digits.size(); ++k) {
        if (digits[k] < '0' || digits[k] > '9')
            return "Enter an integer.";
    }
    // At most nine digits reach std::stol, so the value stays within 999999999 and fits even a
    // 32-bit long without throwing.
    if (digits.size() - pos > 9)
        return range;  // far outside any range here
    const long value = std::stol(digits);
    if (value < low || value > high)
        return range;
    return std::nullopt;
}

namespace {

void Push(const DialogTemplate& dialog, const ExchangeItem& item, IConfigView& view,
          const ConfigFields& fields) {
    switch (item.kind) {
        case ExchangeKind::kCheck:
            view.SetCheck(item.id, fields.*item.number == 1);
            break;
        case ExchangeKind::kInteger:
            view.SetText(item.id, std::to_string(fields.*item.number));
            break;
        case ExchangeKind::kRadioGroup: {
            int index = 0;
            // A field of -1 matches no index, so every button of the group is cleared.
            for (int id : RadioGroup(dialog, item.id))
                view.SetCheck(id, index++ == fields.*item.number);
            break;
        }
        case ExchangeKind::kLabel:
            view.SetText(item.id, fields.*item.text);
            break;
    }
}

bool Pull(const DialogTemplate& dialog, const ExchangeItem& item, IConfigView& view,
          IMessageBox& messages, ConfigFields& fields) {
    switch (item.kind) {
        case ExchangeKind::kCheck:
            fields.*item.number = view.GetCheck(item.id) ? 1 : 0;
            break;
        case ExchangeKind::kInteger: {
            const std::string text = view.GetText(item.id);
            if (auto error = IntegerFieldError(text, item.low, item.high)) {
                messages.Show(*error, kAppName, kMbOk | kMbIconExclamation);
                view.FocusText(item.id);
                return false;
            }
            // Converts the untrimmed text: std::stoi skips leading blanks and stops at trailing
            // ones, so " 15 " gives 15. The check above has ruled out the texts that would make it
            // throw.
            fields.*item.number = std::stoi(text);
            break;
        }
        case ExchangeKind::kRadioGroup: {
            // Stays -1 when no button is checked; if several were, the last would win.
            int selected = -1;
            int index = 0;
            for (int id : RadioGroup(dialog, item.id)) {
                if (view.GetCheck(id))
                    selected = index;
                ++index;
            }
            fields.*item.number = selected;
            break;
        }
        case ExchangeKind::kLabel:
            break;  // what a static shows is the program's, not the user's
    }
    return true;
}

}  // namespace

bool ExchangeData(const DialogTemplate& dialog, std::span<const ExchangeItem> items,
                  IConfigView& view, IMessageBox& messages, ConfigFields& fields, bool pull) {
    for (const ExchangeItem& item : items) {
        if (!pull) {
            Push(dialog, item, view, fields);
        } else if (!Pull(dialog, item, view, messages, fields)) {
            // Rows before the failing one have already stored their values, and nothing rolls them
            // back.
            return false;
        }
    }
    return true;
}

}  // namespace zelm
