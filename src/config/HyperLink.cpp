/*
 * Opens a web address for a link control and keeps the state the link is drawn from. A click goes
 * through OpenAddress, which asks the platform's shell first and then falls back on the web page
 * command; a result above 32 means success, and a lower one is turned into a message box.
 * WebPageArguments and WebPageCommandLine put an address into such a command, as a list of words
 * or as a single line. Hovering and visited flags decide the colour, and changing them through the
 * mouse or MarkVisited asks the widget to redraw.
 */
#include "config/HyperLink.h"

namespace zelm {

// The codes are those ShellExecute returns, where 32 and below mean failure. Codes without a case
// keep their number in the text: 7 gives "Unknown Error (7) occurred."
std::string OpenErrorText(int code) {
    std::string reason;
    switch (code) {
        case 0:
            reason = "The operating system is out\nof memory or resources.";
            break;
        case 2:
            reason = "The specified file was not found.";
            break;
        case 3:
            reason = "The specified path was not found.";
            break;
        case 5:
            reason = "The operating system denied\naccess to the specified file.";
            break;
        case 8:
            reason = "There was not enough memory to complete the operation.";
            break;
        case 11:
            reason = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
            break;
        case 26:
            reason = "A sharing violation occurred. ";
            break;
        case 27:
            reason = "The filename association is\nincomplete or invalid.";
            break;
        case 28:
            reason = "The DDE transaction could not\nbe completed because the request timed out.";
            break;
        case 29:
            reason = "The DDE transaction failed.";
            break;
        case 30:
            reason =
                "The DDE transaction could not\nbe completed because other DDE transactions\n"
                "were being processed.";
            break;
        case 31:
            reason = "There is no application associated\nwith the given filename extension.";
            break;
        case 32:
            reason = "The specified dynamic-link library was not found.";
            break;
        default:
            reason = "Unknown Error (" + std::to_string(code) + ") occurred.";
            break;
    }
    return "Unable to open hyperlink:\n\n" + reason;
}

namespace {

// Splits an Exec= line into words: blanks separate, double quotes group, and inside quotes a
// backslash escapes the next character.
std::vector<std::string> ExecWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from word being empty, so that a pair of quotes with nothing between
    // them still yields a word, an empty one.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted) {
            // A backslash that is the last character has nothing to escape and is kept as it
            // stands. Outside quotes a backslash is an ordinary character.
            if (c == '\\' && i + 1 < command.size()) {
                word += command[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            // A quote may open in the middle of a word and does not split it: a"b c"d becomes the
            // one word ab cd.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to push it. A quote left open ends here too, with what
    // was collected so far.
    if (inWord)
        words.push_back(word);
    return words;
}

bool IsAddressPlaceholder(const std::string& word) {
    // The bound leaves out the last character, so a lone percent sign at the end is not taken for
    // a code, and an empty word is simply not entered.
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] != '%')
            continue;
        const char code = word[++i];  // "%%" is taken whole: a percent sign, not a code
        if (code == 'u' || code == 'U' || code == 'f' || code == 'F')
            return true;
    }
    return false;
}

// Removes the other field codes (%i, %c, %k and friends); "%%" stands for a percent sign.
std::string WithoutFieldCodes(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Both characters of a code are dropped, so "%i" becomes an empty string and "50%%"
        // becomes "50%". A percent sign that ends the word is copied.
        if (word[i] == '%' && i + 1 < word.size()) {
            if (word[i + 1] == '%')
                out += '%';
            ++i;
            continue;
        }
        out += word[i];
    }
    return out;
}

}  // namespace

// "browser --new-window %u" gives browser, --new-window and the address. A command without a
// placeholder gets the address after its last word.
std::vector<std::string> WebPageArguments(const std::string& command, const std::string& address) {
    std::vector<std::string> argv;
    for (const std::string& word : ExecWords(command)) {
        // This must look at the raw word, since WithoutFieldCodes would remove the placeholder and
        // the cut would be missed.
        if (IsAddressPlaceholder(word))
            break;  // the command is cut where the address goes
        std::string cleaned = WithoutFieldCodes(word);
        if (!cleaned.empty())
            argv.push_back(cleaned);
    }
    // Without this check the address would become the first word and be taken for the program.
    // Callers get an empty list when the command names no program.
    if (argv.empty())
        return {};
    argv.push_back(address);
    return argv;
}

std::string WebPageCommandLine(const std::string& command, const std::string& address) {
    // The quoted form is searched first, because cutting at the bare %1 would leave its opening
    // quote on the line. With neither form present cut stays npos, and substr then takes the whole
    // command.
    std::size_t cut = command.find("\"%1\"");
    if (cut == std::string::npos)
        cut = command.find("%1");
    // The address is one word of the line: blanks and quotes in it (from a settings value) are
    // written as an address writes them, so that they add no words for the program.
    std::string line = command.substr(0, cut) + " ";
    for (const char c : address) {
        if (c == ' ')
            line += "%20";
        else if (c == '\t')
            line += "%09";
        else if (c == '"')
            line += "%22";
        else
            line += c;
    }
    return line;
}

// Shrinks the box to the text, placed as the style aligns it. With a box of 100 x 40 at 0,0 and a
// text of 60 x 20, centred both ways, the trims are 10 and 20 and the result is 20,10 to 80,30. An
// odd remainder leaves the box one pixel larger than the text, and a text larger than the box
// gives a negative trim that widens it on both sides.
Rect SizeToText(Rect box, Size text, std::uint32_t style) {
    if (style & kSsCenterImage) {
        const int trim = (box.bottom - box.top - text.height) / 2;
        box.top += trim;
        box.bottom -= trim;
    } else {
        box.bottom = box.top + text.height;
    }
    if (style & kSsCenter) {
        const int trim = (box.right - box.left - text.width) / 2;
        box.left += trim;
        box.right -= trim;
    } else if (style & kSsRight) {
        box.left = box.right - text.width;
    } else {
        box.right = box.left + text.width;
    }
    return box;
}

CHyperLink::CHyperLink(ILinkPlatform& platform, ILinkWidget& widget, IMessageBox& messages,
                       std::string appName)
    : m_platform(platform), m_widget(widget), m_messages(messages), m_appName(std::move(appName)) {}

void CHyperLink::EnableUnderline(bool underline) {
    m_bUnderlined = underline;
    m_widget.Redraw();
}

void CHyperLink::MarkVisited(bool visited) {
    m_bVisitedLink = visited;
    m_widget.Redraw();
}

// Hovering takes precedence, so a visited link also shows the hover colour while the mouse is on
// it.
ColorRef CHyperLink::TextColour() const {
    if (m_bHovering)
        return m_colorHover;
    return m_bVisitedLink ? m_colorVisited : m_colorLink;
}

// The first move starts hovering and takes the mouse capture, so that moves outside the widget
// still arrive here. Without the capture, the move that ends the hovering would not be seen and
// the link would stay in its hover colour.
void CHyperLink::OnMouseMove(bool insideClientArea) {
    if (!m_bHovering) {
        m_bHovering = true;
        m_widget.Redraw();
        m_widget.SetCapture(true);
    } else if (!insideClientArea) {
        m_bHovering = false;
        m_widget.SetCapture(false);
        m_widget.Redraw();
    }
}

void CHyperLink::OnLinkClicked() {
    const int result = OpenAddress(m_strAddress);
    m_bVisitedLink = result > 32;
    // MarkVisited is called for its redraw, as the flag already has its value.
    if (m_bVisitedLink) {
        MarkVisited(true);
    } else {
        m_platform.Beep();
        ShowOpenError(result);
    }
}

// Returns a ShellExecute-style code. If the shell fails and there is no web page command, or
// running it gives no result, the shell's own code is returned, so the message names the first
// failure. A result from the command replaces it, even one of 32 or below.
int CHyperLink::OpenAddress(const std::string& address) {
    const int shell = m_platform.ShellOpen(address);
    if (shell > 32)
        return shell;
    const std::optional<std::string> command = m_platform.WebPageCommand();
    if (!command)
        return shell;
    return m_platform.RunWebPageCommand(*command, address).value_or(shell);
}

void CHyperLink::ShowOpenError(int code) {
    m_messages.Show(OpenErrorText(code), m_appName, kMbOk | kMbIconExclamation);
}

}  // namespace zelm
