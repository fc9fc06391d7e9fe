/*
 * Runs the configuration dialog as a modal Win32 dialog and lends its controls to the dialog
 * logic, which knows them by number through the view's interfaces. Window messages arrive at a
 * static dialog procedure, which finds the view by a pointer kept in the window and passes
 * commands, tab changes and scrolling to the logic; the logic calls back into the view to read and
 * set controls, choose files and end the dialog. That pointer and the dialog's handle are set at
 * WM_INITDIALOG, so the control calls work only from then on. The view lives on the stack of the
 * function that shows the dialog and so outlasts its window.
 */
#include "platform/win32/Win32ConfigDialog.h"

#include "config/DialogTemplate.h"
#include "platform/win32/Win32Api.h"
#include "platform/win32/Win32DialogFit.h"
#include "settings/Settings.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <vector>

namespace zelm {

namespace {

// What the open-file dialog may answer: many names, bounded; as many in UTF-8 as 64 Ki
// characters.
constexpr DWORD kFileBufferBytes = 64 * 1024 * kBytesPerChar;

// One object plays three parts: the view that the logic drives, the chooser it asks for paths, and
// the widget through which the link redraws and captures the mouse. It only borrows the services,
// which must outlive it, but owns the link's font and the white brush.
class Win32ConfigView : public IConfigView, public IFileChooser, public ILinkWidget {
  public:
    explicit Win32ConfigView(const ConfigDialogServices& services)
        : m_services(services),
          m_logic(*this, services.profile, services.messages, services.shell, *this,
                  services.addresses, services.checkForUpdate),
          m_link(services.linkPlatform, *this, services.messages, kAppName) {}
    // The font exists only once SetLinkUnderline has run, hence the test; the brush is made with
    // the object. The modal dialog has ended by now, so no control still draws with either.
    ~Win32ConfigView() override {
        if (m_linkFont)
            DeleteObject(m_linkFont);
        DeleteObject(m_white);
    }

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // IConfigView
    void ShowControl(int id, bool show) override { ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE); }
    void EnableControl(int id, bool enable) override { EnableWindow(Item(id), enable); }
    // Only a distribution's build of the Linux program asks for one (CMake refuses the option
    // for Zelm.scr): Windows' disabled controls would need tooltips of their parent's.
    void SetToolTip(int, const std::string&) override {}
    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override {
        SetDlgItemTextA(m_dialog, id, text.c_str());
    }
    bool GetCheck(int id) override { return IsDlgButtonChecked(m_dialog, id) == BST_CHECKED; }
    void SetCheck(int id, bool checked) override {
        CheckDlgButton(m_dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
    }
    // The range 0 to -1 selects the whole text, so that typing replaces it.
    void FocusText(int id) override {
        SetFocus(Item(id));
        SendMessageA(Item(id), EM_SETSEL, 0, -1);
    }
    int SelectedTab() override { return TabCtrl_GetCurSel(Item(kCtlTabs)); }
    int ListCount() override { return static_cast<int>(List(LB_GETCOUNT, 0, 0)); }
    int ListSelection() override { return static_cast<int>(List(LB_GETCURSEL, 0, 0)); }
    void ListSelect(int index) override { List(LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    // The list reports the length without the closing null but writes the null too: "a.mpg"
    // reports 5, is read into 6 bytes and is cut back to 5. A bad index reports -1 and gives an
    // empty string, as an empty entry does.
    std::string ListText(int index) override {
        const LRESULT length = List(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length <= 0)
            return {};
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        List(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    void ListInsert(int index, const std::string& text) override {
        List(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    }
    void ListDelete(int index) override { List(LB_DELETESTRING, static_cast<WPARAM>(index), 0); }
    void ListClear() override { List(LB_RESETCONTENT, 0, 0); }
    int TextWidth(const std::string& text) override;
    void SetListHorizontalExtent(int pixels) override {
        List(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels), 0);
    }
    // The new tab goes after the last one, since the count is the next free index: with two tabs
    // it is inserted at 2. The message only reads the text, so the cast that takes its const away
    // changes nothing.
    void AddTab(const std::string& text) override {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(text.c_str());
        HWND tabs = Item(kCtlTabs);
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(TabCtrl_GetItemCount(tabs)),
                     reinterpret_cast<LPARAM>(&item));
    }
    void SetLinkUnderline(bool underline) override;
    void SetSpinRange(int id, int low, int high) override {
        SendMessageA(Item(id), UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    }
    void SetSpinPosition(int id, int position) override {
        SendMessageA(Item(id), UDM_SETPOS32, 0, position);
    }
    // The lower end is set without a redraw and the upper end with one, so the slider is painted
    // once, with both ends in place.
    void SetSliderRange(int low, int high) override {
        SendMessageA(Item(kCtlVolume), TBM_SETRANGEMIN, FALSE, low);
        SendMessageA(Item(kCtlVolume), TBM_SETRANGEMAX, TRUE, high);
    }
    void SetSliderPosition(int position) override {
        SendMessageA(Item(kCtlVolume), TBM_SETPOS, TRUE, position);
    }
    int SliderPosition() override {
        return static_cast<int>(SendMessageA(Item(kCtlVolume), TBM_GETPOS, 0, 0));
    }
    int MonitorCount() override { return GetSystemMetrics(SM_CMONITORS); }
    int ScreenWidth() override { return GetSystemMetrics(SM_CXSCREEN); }
    int ScreenHeight() override { return GetSystemMetrics(SM_CYSCREEN); }
    // The leading :: reaches the system's function, which this member's own name hides; SetCapture
    // below needs it for the same reason.
    void EndDialog(int result) override { ::EndDialog(m_dialog, result); }

    // IFileChooser
    std::optional<ChosenFiles> Choose(const std::string& initialFolder) override;
    std::optional<std::string> ChooseFolder(const std::string& initialFolder) override;
    char PathSeparator() override { return '\\'; }

    // ILinkWidget
    void Redraw() override { InvalidateRect(Item(kCtlLink), nullptr, TRUE); }
    // While the link holds the capture, mouse moves outside it still come to LinkProc, which can
    // then tell m_link that the pointer has left.
    void SetCapture(bool capture) override {
        if (capture)
            ::SetCapture(Item(kCtlLink));
        else
            ReleaseCapture();
    }

  private:
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }
    LRESULT List(UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageA(Item(kCtlFileList), message, wParam, lParam);
    }
    BOOL OnInitDialog(HWND dialog);
    void FitLinkToText();
    void OnCommand(int id, int notification);
    static LRESULT CALLBACK LinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR self);

    const ConfigDialogServices& m_services;
    CConfigDlg m_logic;
    CHyperLink m_link;
    HWND m_dialog = nullptr;
    HFONT m_linkFont = nullptr;
    // DialogProc hands this brush to the system for each control's background, so it has to last
    // as long as the dialog does.
    HBRUSH m_white = CreateSolidBrush(RGB(255, 255, 255));
};

// The dialog opens centred on its owner (the display settings), or on the screen without one,
// and within the work area of the monitor it lands on.
void CentreOnOwner(HWND dialog) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    Rect area;
    // A hidden or minimised owner has no useful place on the screen, so the primary monitor's work
    // area stands in for it.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        area = PlaceOf(owner, nullptr);
    } else {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        area = {work.left, work.top, work.right, work.bottom};
    }
    const RECT areaBox{area.left, area.top, area.right, area.bottom};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The nearest monitor is taken, so there is one even when the owner lies outside every screen.
    // The call fails unless cbSize has been set first.
    GetMonitorInfoA(MonitorFromRect(&areaBox, MONITOR_DEFAULTTONEAREST), &monitor);
    const Rect own = PlaceOf(dialog, nullptr);
    const Point at = CentredWithin(
        area, {own.right - own.left, own.bottom - own.top},
        {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom});
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Measured on the file list, the control whose scroll width SetListHorizontalExtent sets.
int Win32ConfigView::TextWidth(const std::string& text) {
    return TextExtent(Item(kCtlFileList), text).width;
}

// The link covers its text only: a wider box would hide what follows it and take its clicks.
void Win32ConfigView::FitLinkToText() {
    // SetWindowPos takes a child's place in its parent's client coordinates, so the link is
    // measured relative to the dialog. The text must be in the control before this runs, as the
    // new size comes from it.
    HWND link = Item(kCtlLink);
    char text[512 * kBytesPerChar] = {};
    GetWindowTextA(link, text, sizeof text);
    const Rect fitted = SizeToText(PlaceOf(link, m_dialog), TextExtent(link, text),
                                   static_cast<std::uint32_t>(GetWindowLongPtrA(link, GWL_STYLE)));
    SetWindowPos(link, nullptr, fitted.left, fitted.top, fitted.right - fitted.left,
                 fitted.bottom - fitted.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The new font is a copy of the one the link has now, with only the underline changed, so face and
// size carry over from call to call.
void Win32ConfigView::SetLinkUnderline(bool underline) {
    m_link.EnableUnderline(underline);
    HWND link = Item(kCtlLink);
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), sizeof font, &font);
    font.lfUnderline = underline ? TRUE : FALSE;
    HFONT made = CreateFontIndirectA(&font);
    SendMessageA(link, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    // The old font is deleted only after the link has been given the new one, so the control never
    // holds a deleted font. On the first call m_linkFont is null: the font replaced then was not
    // made here and is not ours to delete.
    if (m_linkFont)
        DeleteObject(m_linkFont);
    m_linkFont = made;
}

std::string Win32ConfigView::GetText(int id) {
    // The dialog's edits hold small numbers; this is far more than any of them takes.
    char buffer[64] = {};
    // At most 63 bytes and the closing null are copied. The buffer starts zeroed, so a control
    // that gives nothing reads as an empty string.
    GetDlgItemTextA(m_dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Cancelling, a failed dialog and a result without paths all come back as nothing, so a caller
// that gets an answer can count on at least one path.
std::optional<ChosenFiles> Win32ConfigView::Choose(const std::string& initialFolder) {
    // The dialog wants pairs of text and pattern, each closed by a null, with one more null after
    // the last pair. The nulls are added as single characters because a string literal would end
    // at the first of them.
    std::string filter = std::string(kWindowsMediaFilterText.data()) + '\0' +
                         kWindowsMediaFilterPattern + '\0' + kAllFilesFilterText + '\0' +
                         kAllFilesFilterPattern + '\0' + '\0';
    // The zeroed buffer also means that no file name is proposed when the dialog opens. The dialog
    // is told of one byte less than there is, so the last byte stays null whatever it writes.
    std::string buffer(kFileBufferBytes, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_dialog;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = kFileBufferBytes - 1;
    dialog.lpstrInitialDir = initialFolder.c_str();
    dialog.lpstrTitle = kAddFilesTitle;
    dialog.lpstrDefExt = "MPG";
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&dialog))
        return std::nullopt;
    ChosenFiles chosen;
    // The offset tells one file from several. For one, the buffer holds C:\v\a.mpg and the offset
    // is 5, just after a backslash; for two, it holds C:\v, a null, a.mpg, a null and b.mpg, and
    // the offset is again 5 but just after a null.
    chosen.paths = SplitOpenFileResult(buffer, dialog.nFileOffset);
    if (chosen.paths.empty())
        return std::nullopt;
    const std::string& first = chosen.paths.front();
    // The folder is the first path up to its last backslash: C:\v\a.mpg gives C:\v.
    chosen.folder = first.substr(0, first.find_last_of('\\'));
    return chosen;
}

// The browser's caption is the dialog's title, and it opens on the initial folder.
int CALLBACK BrowseProc(HWND browser, UINT message, LPARAM, LPARAM initialFolder) {
    if (message == BFFM_INITIALIZED) {
        SetWindowTextA(browser, kAddFolderTitle);
        // TRUE says that the folder is given as a path and not as an item list. It can be selected
        // only once the browser's window exists, which is what BFFM_INITIALIZED reports.
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, initialFolder);
    }
    return 0;
}

// In the program's code page, as the open-file dialog and the list give every path.
std::optional<std::string> Win32ConfigView::ChooseFolder(const std::string& initialFolder) {
    // The new dialog style needs COM on this thread; an apartment already there stays as it is.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOA browse{};
    browse.hwndOwner = m_dialog;
    browse.lpszTitle = kAddFolderPrompt;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = &BrowseProc;
    // The system hands this pointer back to BrowseProc as its last argument. The text stays valid
    // because the call below returns only when the browser has closed.
    browse.lParam = reinterpret_cast<LPARAM>(initialFolder.c_str());
    std::optional<std::string> chosen;
    // A cancelled browser gives null and leaves chosen empty. Otherwise the item list belongs to
    // this function, which must free it whether or not a path comes out of it.
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&browse)) {
        // Read wide: the narrow call's buffer is MAX_PATH bytes, short of a long name's UTF-8.
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(item, path) && path[0] != L'\0')
            chosen = Narrow(path);
        CoTaskMemFree(item);
    }
    // Only a successful start is paired with an end. That includes S_FALSE, the answer when this
    // thread already had such an apartment; a thread with the other kind gets a failure, and
    // ending COM then would take away a start that is not ours.
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return chosen;
}

// The order matters: the handle is stored first because every control call goes through it, the
// logic fills the controls before they are fitted, and centring comes last because it measures the
// dialog. The TRUE returned lets the system choose the first control to have the focus.
BOOL Win32ConfigView::OnInitDialog(HWND dialog) {
    m_dialog = dialog;
    SetDlgItemTextA(dialog, kCtlLink, m_services.downloadPage.c_str());
    m_link.SetAddress(m_services.downloadPage);
    // The view's pointer travels with the subclass and comes back to LinkProc as its last
    // argument. The procedure and the number 1 together name the subclass, so its removal must use
    // the same pair.
    SetWindowSubclass(Item(kCtlLink), &Win32ConfigView::LinkProc, 1,
                      reinterpret_cast<DWORD_PTR>(this));
    // The address as the link's tooltip, over the whole control.
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // With TTF_IDISHWND the tool's uId is the link's window handle, not a number; with
    // TTF_SUBCLASS the tooltip watches that window's mouse messages itself, so nothing here has to
    // relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(kCtlLink));
    tool.lpszText = const_cast<char*>(m_services.downloadPage.c_str());
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    m_logic.OnInitDialog(m_services.ownVersion);
    FitControlsToFont(dialog, ConfigDialogTemplate());
    FitLinkToText();  // in the link's own font, which the logic has set
    CentreOnOwner(dialog);
    return TRUE;
}

// Other notifications stop here: an edit's EN_CHANGE, for one, which is also sent when the logic
// itself sets the text, does not call back into the logic.
void Win32ConfigView::OnCommand(int id, int notification) {
    // Enter and Esc arrive as IDOK and IDCANCEL with a notification of their own.
    if (notification == BN_CLICKED || id == IDOK || id == IDCANCEL)
        m_logic.OnCommand(id);
}

INT_PTR CALLBACK Win32ConfigView::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before the set-up runs, because the controls already send messages to this
        // procedure while they are being filled.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        return reinterpret_cast<Win32ConfigView*>(lParam)->OnInitDialog(dialog);
    }
    auto* self = reinterpret_cast<Win32ConfigView*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Some messages, WM_SETFONT among them, come before WM_INITDIALOG, when there is no view yet;
    // they are left to the system.
    if (!self)
        return FALSE;
    switch (message) {
        case WM_COMMAND:
            self->OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            if (reinterpret_cast<const NMHDR*>(lParam)->code == TCN_SELCHANGE)
                self->m_logic.OnTabSelChange();
            return TRUE;
        // Both the slider and the spin controls scroll this way, with the control's handle in
        // lParam. The position is asked of the control because wParam carries it for some scroll
        // codes only, and in 16 bits.
        case WM_VSCROLL: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            const int position = id == kCtlVolume
                                     ? self->SliderPosition()
                                     : static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam),
                                                                     UDM_GETPOS32, 0, 0));
            self->m_logic.OnVScroll(id, position);
            return TRUE;
        }
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            // Black text on white for the dialog and every control, the link included.
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            SetBkMode(dc, TRANSPARENT);
            // For the colour messages a dialog procedure returns the brush itself, not TRUE. The
            // system paints with it but does not take it over.
            return reinterpret_cast<INT_PTR>(self->m_white);
        }
        // The title bar's close button takes the same way as Cancel, so the logic decides how the
        // dialog ends.
        case WM_CLOSE:
            self->m_logic.OnCommand(kCtlCancel);
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CALLBACK Win32ConfigView::LinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR selfData) {
    auto* self = reinterpret_cast<Win32ConfigView*>(selfData);
    switch (message) {
        // Answered here and not passed on, or the control's own handling would put its usual
        // cursor back.
        case WM_SETCURSOR:
            SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
            return TRUE;
        case WM_MOUSEMOVE: {
            RECT client{};
            GetClientRect(link, &client);
            // Under capture the pointer can be left of or above the link, where its coordinates
            // are negative: a low word of 0xFFFB has to be read as -5, not as 65531.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            self->m_link.OnMouseMove(PtInRect(&client, at) != FALSE);
            break;
        }
        case WM_LBUTTONUP:
            self->m_link.OnLinkClicked();
            return 0;
        case WM_NCDESTROY:
            // The subclass must be taken off before the window is gone, and this is the last
            // message the window gets. It still goes on to the control's own procedure below.
            RemoveWindowSubclass(link, &Win32ConfigView::LinkProc, 1);
            break;
        default:
            break;
    }
    return DefSubclassProc(link, message, wParam, lParam);
}

}  // namespace

// The tab, up-down and slider classes are registered first, since a dialog whose template names an
// unknown class is not created. The call returns once the logic has ended the dialog; an owner of
// 0 gives a dialog without one.
void RunWin32ConfigDialog(const ConfigDialogServices& services, WindowHandle owner) {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    Win32ConfigView view(services);
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kConfigDialogId),
                    reinterpret_cast<HWND>(static_cast<std::intptr_t>(owner)),
                    &Win32ConfigView::DialogProc, reinterpret_cast<LPARAM>(&view));
}

}  // namespace zelm
