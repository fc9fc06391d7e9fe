#include "platform/qt/PasswordPrompt.h"

#include <string.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace zelm {

namespace {

// Asks for the password in a masked field over the saver; false when cancelled.
bool AskPassword(const std::function<void(WindowHandle)>& moveGrab, std::string& password) {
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
    dialog.move(screen.center() - dialog.rect().center());
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    moveGrab(static_cast<WindowHandle>(dialog.winId()));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    moveGrab(0);
    if (accepted)
        password = field->text().toStdString();
    // The field's copy goes too; ours is wiped by the caller.
    field->setText(QString(field->text().size(), QChar('x')));
    field->clear();
    return accepted;
}

}  // namespace

bool QtPasswordPrompt::Verify(WindowHandle) {
    std::string password;
    bool ok = false;
    if (AskPassword(m_moveGrab, password))
        ok = m_check.Check(password);
    explicit_bzero(password.data(), password.size());
    return ok;
}

}  // namespace zelm
