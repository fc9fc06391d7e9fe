#include "platform/qt/ProxyDialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/DialogUnits.h"

namespace zelm {

namespace {

class ProxyDialog : public QDialog {
  public:
    ProxyDialog(std::string& user, std::string& password) : m_user(user), m_password(password) {
        setWindowTitle("Proxy authentication required");
        setFixedSize(Units(0, 0, 195, 105).size());
        auto* intro = new QLabel(
            "Your proxy server has requested authentication,  or has found your credentials "
            "invalid. Please enter the username and password below for your proxy server.",
            this);
        intro->setWordWrap(true);
        intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        intro->setGeometry(Units(7, 7, 181, 25));
        (new QLabel("Username:", this))->setGeometry(Units(7, 41, 48, 10));
        (new QLabel("Password", this))->setGeometry(Units(7, 56, 48, 10));
        auto* userEdit = new QLineEdit(this);
        userEdit->setObjectName("ctl1023");
        userEdit->setGeometry(Units(69, 37, 113, 14));
        auto* passwordEdit = new QLineEdit(this);
        passwordEdit->setObjectName("ctl1024");
        passwordEdit->setEchoMode(QLineEdit::Password);
        passwordEdit->setGeometry(Units(69, 52, 113, 14));
        auto* ok = new QPushButton("OK", this);
        ok->setDefault(true);
        ok->setGeometry(Units(132, 81, 50, 14));
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setAutoDefault(false);
        cancel->setGeometry(Units(9, 82, 50, 14));
        // The entries always hold what is typed, whichever way the dialog ends.
        connect(userEdit, &QLineEdit::textChanged,
                [this](const QString& text) { m_user = text.toStdString(); });
        connect(passwordEdit, &QLineEdit::textChanged,
                [this](const QString& text) { m_password = text.toStdString(); });
        connect(ok, &QPushButton::clicked, [this] { done(0); });
        connect(cancel, &QPushButton::clicked, [this] { done(1); });
        userEdit->setFocus();
    }

  protected:
    void reject() override { done(1); }  // Escape and the close box cancel

  private:
    QRect Units(int x, int y, int w, int h) const { return m_units(x, y, w, h); }
    std::string& m_user;
    std::string& m_password;
    DialogUnits m_units{font()};
};

}  // namespace

int QtProxyDialog::Show(std::string& usernameEntry, std::string& passwordEntry) {
    if (!QApplication::instance())
        return 1;  // no way to ask: as if cancelled
    ProxyDialog dialog(usernameEntry, passwordEntry);
    return dialog.exec();
}

}  // namespace zelm
