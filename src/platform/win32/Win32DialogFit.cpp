#include "platform/win32/Win32DialogFit.h"

#include <string>

namespace zelm {

namespace {

// Runs measure with the control's font selected into a device context of the control.
template <typename Measure>
auto InControlFont(HWND control, Measure measure) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    const auto result = measure(dc);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return result;
}

void Place(HWND control, const Rect& box) {
    SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The width of a text as the control draws it on one line ("&&" as one "&" with prefixes).
int DrawnWidth(HWND control, const std::string& text, bool prefixes) {
    return InControlFont(control, [&](HDC dc) {
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_SINGLELINE | (prefixes ? 0u : DT_NOPREFIX));
        return static_cast<int>(r.right - r.left);
    });
}

int AverageCharWidth(HWND control) {
    return InControlFont(control, [](HDC dc) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        return static_cast<int>(metrics.tmAveCharWidth);
    });
}

std::string TextOf(HWND control) {
    char text[1024 * kBytesPerChar] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

bool SameRow(const Rect& a, const Rect& b) {
    return a.top < b.bottom && b.top < a.bottom;
}

// The up-down stands inside its buddy's right edge (UDS_ALIGNRIGHT) and takes that much of the
// edit: the edit grows to the right until its text area holds the digits, the arrows go with
// its edge, and what stands to its right on the same row and page moves over by as much.
void FitBuddy(HWND dialog, const DialogTemplate& dialogTemplate, const DialogControl& upDown) {
    HWND edit = GetDlgItem(dialog, upDown.buddy);
    HWND arrows = GetDlgItem(dialog, upDown.id);
    if (!edit || !arrows)
        return;
    const Rect editBox = PlaceOf(edit, dialog);
    const int editWidth = editBox.right - editBox.left;
    RECT client{};
    GetClientRect(edit, &client);
    const LRESULT margins = SendMessageA(edit, EM_GETMARGINS, 0, 0);
    const int needed = (editWidth - (client.right - client.left)) + LOWORD(margins) +
                       HIWORD(margins) + DrawnWidth(edit, std::string(kBuddyDigits, '0'), false) +
                       2;  // the caret's column and a pixel of air
    const int grow = needed - editWidth;
    if (grow <= 0)
        return;
    for (const DialogControl& other : dialogTemplate.controls) {
        if (other.id == upDown.buddy || other.id == upDown.id || other.id == kNoControlId ||
            other.page != upDown.page)
            continue;
        HWND window = GetDlgItem(dialog, other.id);
        const Rect box = PlaceOf(window, dialog);
        if (box.left >= editBox.right && SameRow(box, editBox))
            Place(window, {box.left + grow, box.top, box.right + grow, box.bottom});
    }
    const Rect arrowsBox = PlaceOf(arrows, dialog);
    Place(arrows, {arrowsBox.left + grow, arrowsBox.top, arrowsBox.right + grow, arrowsBox.bottom});
    Place(edit, {editBox.left, editBox.top, editBox.right + grow, editBox.bottom});
}

}  // namespace

Size TextExtent(HWND control, const std::string& text) {
    return InControlFont(control, [&](HDC dc) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return Size{size.cx, size.cy};
    });
}

Rect PlaceOf(HWND window, HWND parent) {
    RECT box{};
    GetWindowRect(window, &box);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
    return {box.left, box.top, box.right, box.bottom};
}

void FitControlsToFont(HWND dialog, const DialogTemplate& dialogTemplate) {
    for (const DialogControl& control : dialogTemplate.controls) {
        if (control.kind == ControlKind::kUpDown)
            FitBuddy(dialog, dialogTemplate, control);
    }
    for (const DialogControl& control : dialogTemplate.controls) {
        if (!GrowsToText(control))
            continue;
        HWND window = control.id == kNoControlId ? nullptr : GetDlgItem(dialog, control.id);
        if (!window)
            continue;
        int width = DrawnWidth(window, TextOf(window), true);
        // A check box or radio button draws its mark and a gap before the text.
        if (control.kind != ControlKind::kStatic)
            width += GetSystemMetrics(SM_CXMENUCHECK) + AverageCharWidth(window);
        const Rect box = PlaceOf(window, dialog);
        if (width > box.right - box.left)
            Place(window, {box.left, box.top, box.left + width, box.bottom});
    }
}

}  // namespace zelm
