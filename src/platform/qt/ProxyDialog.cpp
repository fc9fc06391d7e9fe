#include "platform/qt/ProxyDialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/DialogControls.h"

namespace zelm {

namespace {

class ProxyDialog : public QDialog {
  public:
    ProxyDialog(std::string& user, std::string& password)
        : m_user(user), m_password(password), m_controls(*this, ProxyDialogTemplate()) {
        auto& userEdit = m_controls.Get<QLineEdit>(kCtlProxyUsername);
        auto& passwordEdit = m_controls.Get<QLineEdit>(kCtlProxyPassword);
        // The entries always hold what is typed, whichever way the dialog ends.
        connect(&userEdit, &QLineEdit::textChanged,
                [this](const QString& text) { m_user = text.toStdString(); });
        connect(&passwordEdit, &QLineEdit::textChanged,
                [this](const QString& text) { m_password = text.toStdString(); });
        connect(&m_controls.Get<QPushButton>(kCtlProxyOk), &QPushButton::clicked,
                [this] { done(0); });
        connect(&m_controls.Get<QPushButton>(kCtlProxyCancel), &QPushButton::clicked,
                [this] { done(1); });
        userEdit.setFocus();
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
