// A static text that works as a link: its colours and hover state, the click that opens its
// address, the fallback to the desktop's web browser, and the message naming a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/MessageBox.h"

namespace zelm {

// Colours as 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kLinkColour = 0x00EE0000;     // red 0, green 0, blue 238
inline constexpr ColorRef kVisitedColour = 0x008B1A55;  // red 85, green 26, blue 139
inline constexpr ColorRef kHoverColour = 0x000064FF;    // red 255, green 100, blue 0

// What opening an address needs from the platform. Results follow the shell's convention:
// above 32 is success, anything else names the reason (see OpenErrorReason).
class ILinkPlatform {
  public:
    virtual ~ILinkPlatform() = default;
    virtual int ShellOpen(const std::string& address) = 0;
    // The command registered for web pages, if any, in the system's own form: a desktop
    // entry's Exec= line, or the ".htm" class's open command (a Windows command line).
    virtual std::optional<std::string> WebPageCommand() = 0;
    // Runs that command for the address, read by the system's own rules (WebPageArguments,
    // WebPageCommandLine); nothing when it names no program to run.
    virtual std::optional<int> RunWebPageCommand(const std::string& command,
                                                 const std::string& address) = 0;
    virtual void Beep() = 0;
};

// The link's window: repaint and mouse capture.
class ILinkWidget {
  public:
    virtual ~ILinkWidget() = default;
    virtual void Redraw() = 0;
    virtual void SetCapture(bool capture) = 0;
};

// "Unable to open hyperlink:\n\n" and the reason for the result code.
std::string OpenErrorText(int code);

// The arguments to run for a web-page command line and an address: the command's words up
// to its address placeholder (%u, %U, %f or %F, quoted or bare), then the address; without a
// placeholder, all its words and then the address. Other field codes are dropped; quoting
// follows desktop-entry rules. Empty when the command has no program.
std::vector<std::string> WebPageArguments(const std::string& command, const std::string& address);

// The Windows command line to run for a registered command and an address: the command cut
// where its first quoted "%1" begins (else its first bare %1; else kept whole), then a blank
// and the address, its blanks and quotes percent-encoded. The command's own quoting and
// backslashes stay as they are.
std::string WebPageCommandLine(const std::string& command, const std::string& address);

// Static-control styles that say where a text sits in its box.
inline constexpr std::uint32_t kSsCenter = 0x0001;
inline constexpr std::uint32_t kSsRight = 0x0002;
inline constexpr std::uint32_t kSsCenterImage = 0x0200;

// The link's box (in its parent's coordinates) fitted to its text, so that it covers nothing
// beside the text: as high as the text (kept centred with kSsCenterImage, else at the top), as
// wide (kept centred with kSsCenter, at the right edge with kSsRight, else at the left).
Rect SizeToText(Rect box, Size text, std::uint32_t style);

class CHyperLink {
  public:
    CHyperLink(ILinkPlatform& platform, ILinkWidget& widget, IMessageBox& messages,
               std::string appName);

    void SetAddress(std::string address) { m_strAddress = std::move(address); }
    const std::string& Address() const { return m_strAddress; }
    void EnableUnderline(bool underline);
    bool Underlined() const { return m_bUnderlined; }
    void MarkVisited(bool visited);
    ColorRef TextColour() const;
    void OnMouseMove(bool insideClientArea);
    void OnLinkClicked();
    int OpenAddress(const std::string& address);
    void ShowOpenError(int code);

    ColorRef m_colorLink = kLinkColour;
    ColorRef m_colorVisited = kVisitedColour;
    ColorRef m_colorHover = kHoverColour;
    bool m_bHovering = false;
    bool m_bVisitedLink = false;
    bool m_bUnderlined = true;

  private:
    ILinkPlatform& m_platform;
    ILinkWidget& m_widget;
    IMessageBox& m_messages;
    std::string m_appName;
    std::string m_strAddress;
};

}  // namespace zelm
