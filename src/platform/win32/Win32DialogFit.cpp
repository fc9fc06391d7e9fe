#include "platform/win32/Win32DialogFit.h"

#include <string>

namespace zelm {

namespace {

struct Box {
    int left, top, width, height;
};

// A control's rectangle in the dialog's client coordinates.
Box PlaceIn(HWND dialog, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Place(HWND control, const Box& box) {
    SetWindowPos(control, nullptr, box.left, box.top, box.width, box.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The width of a text as the control draws it on one line, in its own font ("&&" as one "&").
int DrawnWidth(HWND control, const std::string& text, bool prefixes) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | (prefixes ? 0u : DT_NOPREFIX));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r.right - r.left;
}

int AverageCharWidth(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics.tmAveCharWidth;
}

std::string TextOf(HWND control) {
    char text[1024] = {};
    GetWindowTextA(control, text, sizeof text);
    return text;
}

bool SameRow(const Box& a, const Box& b) {
    return a.top < b.top + b.height && b.top < a.top + a.height;
}

// The up-down stands inside its buddy's right edge (UDS_ALIGNRIGHT) and takes that much of the
// edit: the edit grows to the right until its text area holds the digits, the arrows go with
// its edge, and what stands to its right on the same row and page moves over by as much.
void FitBuddy(HWND dialog, const DialogTemplate& dialogTemplate, const DialogControl& upDown) {
    HWND edit = GetDlgItem(dialog, upDown.buddy);
    HWND arrows = GetDlgItem(dialog, upDown.id);
    if (!edit || !arrows)
        return;
    const Box editBox = PlaceIn(dialog, edit);
    RECT client{};
    GetClientRect(edit, &client);
    const LRESULT margins = SendMessageA(edit, EM_GETMARGINS, 0, 0);
    const int needed = (editBox.width - (client.right - client.left)) + LOWORD(margins) +
                       HIWORD(margins) + DrawnWidth(edit, std::string(kBuddyDigits, '0'), false) +
                       2;  // the caret's column and a pixel of air
    const int grow = needed - editBox.width;
    if (grow <= 0)
        return;
    const int oldRight = editBox.left + editBox.width;
    for (const DialogControl& other : dialogTemplate.controls) {
        if (other.id == upDown.buddy || other.id == upDown.id || other.id == kNoControlId ||
            other.page != upDown.page)
            continue;
        HWND window = GetDlgItem(dialog, other.id);
        Box box = PlaceIn(dialog, window);
        if (box.left >= oldRight && SameRow(box, editBox)) {
            box.left += grow;
            Place(window, box);
        }
    }
    Box arrowsBox = PlaceIn(dialog, arrows);
    arrowsBox.left += grow;
    Place(arrows, arrowsBox);
    Place(edit, {editBox.left, editBox.top, editBox.width + grow, editBox.height});
}

}  // namespace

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
        Box box = PlaceIn(dialog, window);
        if (width > box.width) {
            box.width = width;
            Place(window, box);
        }
    }
}

}  // namespace zelm
