/*
 * Asks for the current user's password in a dialog over the saver and has PAM check it. Verify
 * drives the steps in order: the dialog fills a string, PamAuthenticate opens a PAM transaction,
 * and PAM calls back into Conversation, which answers hidden prompts from that string. The string
 * lives in Verify's frame throughout, so the pointer handed to PAM stays valid until the
 * transaction ends.
 */
#include "platform/linux/PamPassword.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>

#include "platform/linux/SaverWindow.h"

namespace zelm {

namespace {

// Goes by the real uid, not the effective one; without a passwd entry the name is empty.
std::string CurrentUser() {
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

int Conversation(int count, const pam_message** messages, pam_response** responses, void* data) {
    const auto* password = static_cast<const std::string*>(data);
    // PAM releases the array with free, hence calloc; its zeroing leaves resp null for messages
    // that want no answer. An info text followed by a hidden prompt gives {null, password}.
    auto* answers =
        static_cast<pam_response*>(calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        // Only the hidden prompt gets the password; PAM frees what it is given.
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
            answers[i].resp = strdup(password->c_str());
        } else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) {
            answers[i].resp = strdup("");
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

// Asks for the password in a masked field over the saver; empty when cancelled.
bool AskPassword(QtSaverPlatform& platform, std::string& password) {
    QDialog dialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle("Zelm");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Enter your password to end the screen saver:", &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("password");
    field->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    dialog.adjustSize();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // In whole pixels: a 300x100 dialog on a 1920x1080 screen at the origin goes to (959 - 149,
    // 539 - 49) = (810, 490).
    dialog.move(screen.center() - dialog.rect().center());
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    field->setFocus();
    // Lets the pending show be processed before GrabFor gets the window: X refuses a grab on one
    // that is not viewable.
    QApplication::processEvents();
    platform.GrabFor(static_cast<WindowHandle>(dialog.winId()));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    platform.GrabFor(0);
    if (accepted)
        password = field->text().toStdString();
    // The field's copy goes too; ours is wiped by the caller.
    field->setText(QString(field->text().size(), QChar('x')));
    field->clear();
    return accepted;
}

}  // namespace

std::string PamServiceFolder() {
    const char* wrapped = std::getenv("PAM_WRAPPER_SERVICE_DIR");
    // Both variables must be set: a folder without PAM_WRAPPER still gives /etc/pam.d.
    if (wrapped && *wrapped && std::getenv("PAM_WRAPPER"))
        return wrapped;
    return "/etc/pam.d";
}

bool PamPassword::IsAvailable() {
    return access((PamServiceFolder() + "/" + kPamService).c_str(), R_OK) == 0;
}

bool PamAuthenticate(const std::string& user, const std::string& password) {
    // PAM's data pointer is not const, but Conversation only reads through it.
    pam_conv conversation{Conversation, const_cast<std::string*>(&password)};
    pam_handle_t* handle = nullptr;
    if (pam_start(kPamService, user.c_str(), &conversation, &handle) != PAM_SUCCESS)
        return false;
    const int result = pam_authenticate(handle, PAM_SILENT);
    // Ends the transaction on failure too; the modules' cleanup is told the last result.
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

bool PamPassword::Verify(WindowHandle) {
    std::string password;
    bool ok = false;
    if (AskPassword(m_platform, password))
        ok = PamAuthenticate(CurrentUser(), password);
    explicit_bzero(password.data(), password.size());
    return ok;
}

}  // namespace zelm
