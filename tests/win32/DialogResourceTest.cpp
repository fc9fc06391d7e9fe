// The dialog templates the build writes from the control table (generated/Dialogs.rc, linked
// into this program as into Zelm.scr): read back from the compiled resources and compared with
// the table, and created under the real dialog manager.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "config/DialogTemplate.h"

namespace zelm {
namespace {

// A name or an ordinal, as templates hold menus, classes and texts.
struct NameOrOrdinal {
    std::optional<WORD> ordinal;
    std::wstring name;
};

struct ItemTemplate {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal windowClass, text;
};

struct ParsedTemplate {
    DWORD style = 0, exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, windowClass;
    std::wstring title;
    WORD points = 0, weight = 0;
    BYTE italic = 0;
    std::wstring face;
    std::vector<ItemTemplate> items;
};

// Reads a DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items, never past the resource's end.
class TemplateReader {
  public:
    TemplateReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    std::optional<ParsedTemplate> Read() {
        ParsedTemplate parsed;
        const WORD version = Get<WORD>(), signature = Get<WORD>();
        if (version != 1 || signature != 0xFFFF)
            return std::nullopt;  // not the extended form
        Get<DWORD>();             // help id
        parsed.exStyle = Get<DWORD>();
        parsed.style = Get<DWORD>();
        const WORD count = Get<WORD>();
        parsed.x = Get<short>();
        parsed.y = Get<short>();
        parsed.cx = Get<short>();
        parsed.cy = Get<short>();
        parsed.menu = NameOrOrd();
        parsed.windowClass = NameOrOrd();
        parsed.title = String();
        if (parsed.style & (DS_SETFONT | DS_SHELLFONT)) {
            parsed.points = Get<WORD>();
            parsed.weight = Get<WORD>();
            parsed.italic = Get<BYTE>();
            Get<BYTE>();  // character set
            parsed.face = String();
        }
        for (WORD i = 0; i < count && !m_overrun; ++i) {
            AlignToDword();
            ItemTemplate item;
            Get<DWORD>();  // help id
            item.exStyle = Get<DWORD>();
            item.style = Get<DWORD>();
            item.x = Get<short>();
            item.y = Get<short>();
            item.cx = Get<short>();
            item.cy = Get<short>();
            item.id = Get<DWORD>();
            item.windowClass = NameOrOrd();
            item.text = NameOrOrd();
            m_offset += Get<WORD>();  // creation data
            parsed.items.push_back(item);
        }
        if (m_overrun || m_offset > m_size)
            return std::nullopt;
        return parsed;
    }

  private:
    template <typename T>
    T Get() {
        T value{};
        if (m_offset + sizeof(T) > m_size) {
            m_overrun = true;
            return value;
        }
        std::memcpy(&value, m_data + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return value;
    }
    std::wstring String() {
        std::wstring text;
        while (!m_overrun) {
            const wchar_t c = static_cast<wchar_t>(Get<WORD>());
            if (c == 0)
                break;
            text += c;
        }
        return text;
    }
    NameOrOrdinal NameOrOrd() {
        const size_t start = m_offset;
        const WORD first = Get<WORD>();
        if (first == 0xFFFF)
            return {Get<WORD>(), {}};
        m_offset = start;
        return {std::nullopt, String()};
    }
    void AlignToDword() { m_offset = (m_offset + 3) & ~size_t{3}; }

    const BYTE* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_overrun = false;
};

std::optional<ParsedTemplate> LoadTemplate(int id) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), RT_DIALOG);
    if (!resource)
        return std::nullopt;
    const HGLOBAL loaded = LoadResource(module, resource);
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    if (!data)
        return std::nullopt;
    return TemplateReader(data, SizeofResource(module, resource)).Read();
}

// The table's texts are ASCII.
std::wstring Wide(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// A class as a lower-case name, whether the template names it or holds the system's atom.
std::wstring ClassName(const NameOrOrdinal& windowClass) {
    if (!windowClass.ordinal)
        return Lower(windowClass.name);
    switch (*windowClass.ordinal) {
        case 0x0080:
            return L"button";
        case 0x0081:
            return L"edit";
        case 0x0082:
            return L"static";
        case 0x0083:
            return L"listbox";
    }
    return L"atom " + std::to_wstring(*windowClass.ordinal);
}

// What each kind of control is in Win32: its class, and the low style bits that make it that
// kind (the button type, the static type, the up-down's behaviour).
struct KindForm {
    ControlKind kind;
    const wchar_t* className;
    DWORD typeMask;
    DWORD type;
};

constexpr DWORD kUpDownBits = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

constexpr KindForm kKindForms[] = {
    {ControlKind::kPushButton, L"button", BS_TYPEMASK, BS_PUSHBUTTON},
    {ControlKind::kDefPushButton, L"button", BS_TYPEMASK, BS_DEFPUSHBUTTON},
    {ControlKind::kGroupBox, L"button", BS_TYPEMASK, BS_GROUPBOX},
    {ControlKind::kCheckBox, L"button", BS_TYPEMASK, BS_AUTOCHECKBOX},
    {ControlKind::kRadioButton, L"button", BS_TYPEMASK, BS_AUTORADIOBUTTON},
    {ControlKind::kListBox, L"listbox", LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, 0},
    {ControlKind::kEdit, L"edit", ES_MULTILINE | ES_CENTER | ES_RIGHT, ES_LEFT},
    {ControlKind::kUpDown, L"msctls_updown32", kUpDownBits, kUpDownBits},
    {ControlKind::kTrackbar, L"msctls_trackbar32", 0, 0},
    {ControlKind::kStatic, L"static", SS_TYPEMASK, SS_LEFT},
    {ControlKind::kLinkStatic, L"static", SS_TYPEMASK, SS_LEFT},
    {ControlKind::kTabControl, L"systabcontrol32", 0, 0},
};

const KindForm* FormOf(ControlKind kind) {
    for (const KindForm& form : kKindForms) {
        if (form.kind == kind)
            return &form;
    }
    return nullptr;
}

// A table flag and the window style it becomes in the kinds it applies to.
struct FlagForm {
    unsigned flag;
    DWORD style;
    bool (*appliesTo)(ControlKind);
};

bool Any(ControlKind) {
    return true;
}
bool IsEdit(ControlKind kind) {
    return kind == ControlKind::kEdit;
}
bool IsList(ControlKind kind) {
    return kind == ControlKind::kListBox;
}
bool IsText(ControlKind kind) {
    return kind == ControlKind::kStatic || kind == ControlKind::kLinkStatic;
}
bool IsTrackbar(ControlKind kind) {
    return kind == ControlKind::kTrackbar;
}

constexpr FlagForm kFlagForms[] = {
    {kStyleDisabled, WS_DISABLED, Any},
    {kStyleGroup, WS_GROUP, Any},
    {kStyleTabStop, WS_TABSTOP, Any},
    {kStyleBorder, WS_BORDER, Any},
    {kStyleVScroll, WS_VSCROLL, Any},
    {kStyleHScroll, WS_HSCROLL, Any},
    {kStylePassword, ES_PASSWORD, IsEdit},
    {kStyleAutoHScroll, ES_AUTOHSCROLL, IsEdit},
    {kStyleNotify, LBS_NOTIFY, IsList},
    {kStyleNotify, SS_NOTIFY, IsText},
    {kStyleDisableNoScroll, LBS_DISABLENOSCROLL, IsList},
    {kStyleNoIntegralHeight, LBS_NOINTEGRALHEIGHT, IsList},
    {kStyleVertical, TBS_VERT, IsTrackbar},
    {kStyleBothThumb, TBS_BOTH, IsTrackbar},
    {kStyleNoTicks, TBS_NOTICKS, IsTrackbar},
};

const DialogTemplate* const kDialogs[] = {&ConfigDialogTemplate(), &ProxyDialogTemplate()};

TEST(DialogResources, CompiledTemplatesHoldTheTable) {
    for (const DialogTemplate* dialog : kDialogs) {
        SCOPED_TRACE("template " + std::to_string(dialog->id));
        const std::optional<ParsedTemplate> parsed = LoadTemplate(dialog->id);
        ASSERT_TRUE(parsed.has_value()) << "no well-formed DIALOGEX resource";
        EXPECT_EQ(parsed->style, static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP |
                                                    WS_CAPTION | WS_SYSMENU));
        EXPECT_EQ(parsed->exStyle, 0u);
        EXPECT_EQ(parsed->x, 0);
        EXPECT_EQ(parsed->y, 0);
        EXPECT_EQ(parsed->cx, dialog->width);
        EXPECT_EQ(parsed->cy, dialog->height);
        EXPECT_FALSE(parsed->menu.ordinal.has_value() || !parsed->menu.name.empty());
        EXPECT_FALSE(parsed->windowClass.ordinal.has_value() || !parsed->windowClass.name.empty());
        EXPECT_EQ(parsed->title, Wide(dialog->caption));
        EXPECT_EQ(parsed->points, dialog->fontPoints);
        EXPECT_EQ(parsed->face, Wide(dialog->fontName));
        EXPECT_EQ(parsed->weight, 0);
        EXPECT_EQ(parsed->italic, 0);
        ASSERT_EQ(parsed->items.size(), dialog->controls.size());

        for (size_t i = 0; i < dialog->controls.size(); ++i) {
            const DialogControl& control = dialog->controls[i];
            const ItemTemplate& item = parsed->items[i];
            SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(control.id));
            EXPECT_EQ(static_cast<int>(item.id), control.id);
            const KindForm* form = FormOf(control.kind);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(ClassName(item.windowClass), form->className);
            EXPECT_EQ(item.style & form->typeMask, form->type);
            EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE),
                      static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
            for (const FlagForm& flag : kFlagForms) {
                if (!flag.appliesTo(control.kind))
                    continue;
                EXPECT_EQ((item.style & flag.style) != 0, (control.style & flag.flag) != 0)
                    << "table flag " << flag.flag << ", style " << std::hex << flag.style;
            }
            EXPECT_EQ(item.exStyle, 0u);
            EXPECT_EQ(item.x, control.rect.x);
            EXPECT_EQ(item.y, control.rect.y);
            EXPECT_EQ(item.cx, control.rect.width);
            EXPECT_EQ(item.cy, control.rect.height);
            EXPECT_FALSE(item.text.ordinal.has_value());
            EXPECT_EQ(item.text.name, Wide(control.text));
        }
    }
}

INT_PTR CALLBACK IgnoreEverything(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

struct WindowCloser {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using Dialog = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

std::wstring WindowClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Lower(name);
}

// Moves this thread to a desktop of its own in a window station that is never shown, where
// windows need no display: wine then creates them without an X server.
bool UseHiddenDesktop() {
    const HWINSTA station = CreateWindowStationW(L"ZelmDialogTest", 0, WINSTA_ALL_ACCESS, nullptr);
    if (!station || !SetProcessWindowStation(station))
        return false;
    const HDESK desktop =
        CreateDesktopW(L"ZelmDialogTest", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop && SetThreadDesktop(desktop);
}

// Registers the up-down, trackbar and tab classes. comctl32 is loaded here, after the move to
// the hidden desktop: loaded with the program, it makes wine pick the shown window station's
// display driver, and without an X server no window could be created.
bool RegisterCommonControls() {
    using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const HMODULE library = LoadLibraryW(L"comctl32.dll");
    void* entry = library ? reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx"))
                          : nullptr;
    const INITCOMMONCONTROLSEX classes = {sizeof(INITCOMMONCONTROLSEX),
                                          ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    return entry && reinterpret_cast<InitCommonControlsExFn>(entry)(&classes);
}

TEST(DialogResources, DialogsCreateEveryControlInTableOrder) {
    ASSERT_TRUE(UseHiddenDesktop()) << "error " << GetLastError();
    ASSERT_TRUE(RegisterCommonControls());
    for (const DialogTemplate* dialog : kDialogs) {
        SCOPED_TRACE("template " + std::to_string(dialog->id));
        const Dialog window(CreateDialogParamW(
            GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog->id), nullptr, IgnoreEverything, 0));
        ASSERT_NE(window.get(), nullptr) << "error " << GetLastError();

        // Children in z-order from the top: the table's order, so that page controls listed
        // before the tab control lie above its pane.
        std::vector<int> ids;
        for (HWND child = GetWindow(window.get(), GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT))
            ids.push_back(GetDlgCtrlID(child));
        std::vector<int> tableIds;
        for (const DialogControl& control : dialog->controls)
            tableIds.push_back(control.id);
        EXPECT_EQ(ids, tableIds);

        for (const DialogControl& control : dialog->controls) {
            if (control.id == kNoControlId)
                continue;
            SCOPED_TRACE("id " + std::to_string(control.id));
            const HWND item = GetDlgItem(window.get(), control.id);
            EXPECT_NE(item, nullptr);
            if (!item)
                continue;
            EXPECT_EQ(WindowClassOf(item), FormOf(control.kind)->className);
            EXPECT_EQ(IsWindowEnabled(item) == FALSE, (control.style & kStyleDisabled) != 0);
            // At the table's rectangle, in the dialog's own units: the dialog manager converts
            // the place and the size each on their own (an up-down sits against its buddy's
            // right edge instead).
            RECT expected{control.rect.x, control.rect.y, control.rect.width, control.rect.height};
            MapDialogRect(window.get(), &expected);
            expected.right += expected.left;
            expected.bottom += expected.top;
            RECT actual{};
            GetWindowRect(item, &actual);
            MapWindowPoints(nullptr, window.get(), reinterpret_cast<POINT*>(&actual), 2);
            // An up-down aligned to its buddy's right edge takes its room from the buddy: both
            // stay within the buddy's rectangle.
            for (const DialogControl& other : dialog->controls) {
                if (other.kind == ControlKind::kUpDown && other.buddy == control.id) {
                    RECT arrows{};
                    GetWindowRect(GetDlgItem(window.get(), other.id), &arrows);
                    MapWindowPoints(nullptr, window.get(), reinterpret_cast<POINT*>(&arrows), 2);
                    EXPECT_TRUE(arrows.left > expected.left && arrows.right <= expected.right &&
                                actual.right < expected.right);
                    actual.right = expected.right;
                }
            }
            if (control.kind != ControlKind::kUpDown) {
                EXPECT_EQ(std::vector<LONG>({actual.left, actual.top, actual.right, actual.bottom}),
                          std::vector<LONG>(
                              {expected.left, expected.top, expected.right, expected.bottom}));
            }
            if (control.kind == ControlKind::kUpDown) {
                const auto buddy = reinterpret_cast<HWND>(SendMessageW(item, UDM_GETBUDDY, 0, 0));
                EXPECT_EQ(buddy, GetDlgItem(window.get(), control.buddy));
            }
        }
    }
}

}  // namespace
}  // namespace zelm
