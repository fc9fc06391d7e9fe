#include "platform/qt/ProxyDialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "base/Wipe.h"
#include "platform/qt/DialogControls.h"

namespace zelm {

namespace {

class ProxyDialog : public QDialog {
  public:
    ProxyDialog(std::string& user, std::string& password)
        : m_user(user), m_password(password), m_controls(*this, ProxyDialogTemplate()) {
        auto& userEdit = m_controls.Get<QLineEdit>(kCtlProxyUsername);
        connect(&m_controls.Get<QPushButton>(kCtlProxyOk), &QPushButton::clicked,
                [this] { done(0); });
        connect(&m_controls.Get<QPushButton>(kCtlProxyCancel), &QPushButton::clicked,
                [this] { done(1); });
        userEdit.setFocus();
    }

    // The entries hold what is typed, whichever way the dialog ends; the password is taken
    // once, at the end, and the field wiped, so that no stale copies are left behind.
    void done(int result) override {
        auto& userEdit = m_controls.Get<QLineEdit>(kCtlProxyUsername);
        auto& passwordEdit = m_controls.Get<QLineEdit>(kCtlProxyPassword);
        m_user = userEdit.text().toStdString();
        QByteArray typed = passwordEdit.text().toUtf8();
        ReplaceSecret(m_password, std::string(typed.constData(), typed.size()));
        WipeBytes(typed.data(), static_cast<std::size_t>(typed.size()));
        passwordEdit.setText(QString(passwordEdit.text().size(), QChar('x')));
        passwordEdit.clear();
        QDialog::done(result);
    }

  protected:
    void reject() override { done(1); }  // Escape and the close box cancel

  private:
    std::string& m_user;
    std::string& m_password;
    DialogControls m_controls;
};

}  // namespace

int QtProxyDialog::Show(std::string& usernameEntry, std::string& passwordEntry) {
    if (!QApplication::instance())
        return 1;  // no way to ask: as if cancelled
    ProxyDialog dialog(usernameEntry, passwordEntry);
    return dialog.exec();
}

}  // namespace zelm
