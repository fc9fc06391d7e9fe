// Writes the dialog templates of the control table (config/DialogTemplate.h) as a resource
// script: one DIALOGEX a template and one CONTROL statement a control, in table order, which is
// the dialog's z-order and keyboard order. The Windows build runs it on the build machine and
// compiles its output into Zelm.scr, so the templates never drift from the table.
// Usage: dialog-rc OUTPUT.rc
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "config/DialogTemplate.h"

namespace zelm {
namespace {

// A resource-script string: quotes doubled, backslashes escaped. Only printable ASCII is
// written, so that what the compiled template holds does not depend on a code page.
std::string Quoted(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c < 0x20 || *c > 0x7e)
            throw std::runtime_error(std::string("not printable ASCII in \"") + text + "\"");
        if (*c == '"')
            quoted += "\"\"";
        else if (*c == '\\')
            quoted += "\\\\";
        else
            quoted += *c;
    }
    return quoted + "\"";
}

struct KindStyle {
    const char* className;
    const char* style;  // what every control of the kind has
};

KindStyle StyleOfKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::kPushButton:
            return {"Button", "BS_PUSHBUTTON"};
        case ControlKind::kDefPushButton:
            return {"Button", "BS_DEFPUSHBUTTON"};
        case ControlKind::kGroupBox:
            return {"Button", "BS_GROUPBOX"};
        case ControlKind::kListBox:
            return {"ListBox", nullptr};
        case ControlKind::kCheckBox:
            return {"Button", "BS_AUTOCHECKBOX"};
        case ControlKind::kRadioButton:
            return {"Button", "BS_AUTORADIOBUTTON"};
        case ControlKind::kEdit:
            return {"Edit", "ES_LEFT"};
        case ControlKind::kUpDown:
            return {"msctls_updown32",
                    "UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS"};
        case ControlKind::kTrackbar:
            return {"msctls_trackbar32", nullptr};
        case ControlKind::kStatic:
        case ControlKind::kLinkStatic:
            return {"Static", "SS_LEFT"};
        case ControlKind::kTabControl:
            return {"SysTabControl32", nullptr};
    }
    throw std::runtime_error("unknown control kind");
}

// The window style a table flag stands for in a control of this kind, or nullptr where the
// flag means nothing for the kind.
const char* StyleOfFlag(ControlKind kind, ControlStyle flag) {
    const bool list = kind == ControlKind::kListBox;
    const bool edit = kind == ControlKind::kEdit;
    const bool trackbar = kind == ControlKind::kTrackbar;
    const bool text = kind == ControlKind::kStatic || kind == ControlKind::kLinkStatic;
    switch (flag) {
        case kStyleDisabled:
            return "WS_DISABLED";
        case kStyleGroup:
            return "WS_GROUP";
        case kStyleTabStop:
            return "WS_TABSTOP";
        case kStyleBorder:
            return list || edit || text ? "WS_BORDER" : nullptr;
        case kStylePassword:
            return edit ? "ES_PASSWORD" : nullptr;
        case kStyleAutoHScroll:
            return edit ? "ES_AUTOHSCROLL" : nullptr;
        case kStyleNotify:
            return list ? "LBS_NOTIFY" : text ? "SS_NOTIFY" : nullptr;
        case kStyleVScroll:
            return list || edit ? "WS_VSCROLL" : nullptr;
        case kStyleHScroll:
            return list || edit ? "WS_HSCROLL" : nullptr;
        case kStyleDisableNoScroll:
            return list ? "LBS_DISABLENOSCROLL" : nullptr;
        case kStyleNoIntegralHeight:
            return list ? "LBS_NOINTEGRALHEIGHT" : nullptr;
        case kStyleVertical:
            return trackbar ? "TBS_VERT" : nullptr;
        case kStyleBothThumb:
            return trackbar ? "TBS_BOTH" : nullptr;
        case kStyleNoTicks:
            return trackbar ? "TBS_NOTICKS" : nullptr;
    }
    return nullptr;
}

constexpr unsigned kLastStyle = kStyleNoTicks;

std::string ControlStyleText(const DialogControl& control) {
    const KindStyle kind = StyleOfKind(control.kind);
    std::string style = "WS_CHILD | WS_VISIBLE";
    if (kind.style)
        style = style + " | " + kind.style;
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (!(control.style & bit))
            continue;
        const char* name =
            bit <= kLastStyle ? StyleOfFlag(control.kind, static_cast<ControlStyle>(bit)) : nullptr;
        if (!name) {
            throw std::runtime_error("control " + std::to_string(control.id) + ": style flag " +
                                     std::to_string(bit) +
                                     " is unknown or means nothing for its kind");
        }
        style = style + " | " + name;
    }
    return style;
}

void WriteDialog(std::ostream& out, const DialogTemplate& dialog) {
    out << dialog.id << " DIALOGEX 0, 0, " << dialog.width << ", " << dialog.height << "\n"
        << "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
        << "CAPTION " << Quoted(dialog.caption) << "\n"
        << "FONT " << dialog.fontPoints << ", " << Quoted(dialog.fontName) << ", 0, 0, 0x1\n"
        << "BEGIN\n";
    const DialogControl* previous = nullptr;
    for (const DialogControl& control : dialog.controls) {
        // An up-down takes the control before it as its buddy (UDS_AUTOBUDDY): the table's
        // buddy edit must be that control.
        if (control.kind == ControlKind::kUpDown &&
            (!previous || previous->id != control.buddy || previous->kind != ControlKind::kEdit))
            throw std::runtime_error("up-down " + std::to_string(control.id) +
                                     " does not follow its buddy edit");
        const DialogRect& r = control.rect;
        out << "    CONTROL " << Quoted(control.text) << ", " << control.id << ", "
            << Quoted(StyleOfKind(control.kind).className) << ", " << ControlStyleText(control)
            << ", " << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "\n";
        previous = &control;
    }
    out << "END\n";
}

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.rc\n", argv[0]);
        return 2;
    }
    std::ostringstream script;
    try {
        script << "// Made by the build (tools/dialog-rc) from the control table in\n"
                  "// src/config/DialogTemplate.cpp: change the table, not this file.\n"
                  "#include <windows.h>\n"
                  "#include <commctrl.h>\n";
        for (const zelm::DialogTemplate* dialog :
             {&zelm::ConfigDialogTemplate(), &zelm::ProxyDialogTemplate()}) {
            script << "\n";
            zelm::WriteDialog(script, *dialog);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dialog-rc: %s\n", error.what());
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << script.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "dialog-rc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
