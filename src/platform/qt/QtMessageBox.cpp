/*
 * Shows a modal message box by translating the style bits into Qt's icon and buttons, and Qt's
 * answer back into a kId code. When no display can be had it prints to stderr and picks the answer
 * itself, so the caller gets a result on either path.
 */
#include "platform/qt/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "platform/qt/QtApplication.h"

namespace zelm {

int QtMessageBox::Show(const std::string& text, const std::string& caption, unsigned style) {
    const unsigned buttons = style & kMbButtonMask;
    if (!EnsureQtApplication()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // With nobody to ask, a notice or an OK/Cancel question counts as confirmed, but the
        // Yes/No styles get kIdCancel, so no Yes is ever assumed.
        return buttons == kMbOk || buttons == kMbOkCancel ? kIdOk : kIdCancel;
    }
    // Owned by the window the user is working in (the dialog that asks), as its child.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
    // Texts can come from outside (a server's message, a file name): never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromLocal8Bit(text.c_str()));
    switch (style & kMbIconMask) {
        case kMbIconHand:
            box.setIcon(QMessageBox::Critical);
            break;
        case kMbIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case kMbIconExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case kMbIconAsterisk:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (buttons) {
        case kMbOkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case kMbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case kMbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            // kMbOk and any button value not listed above get a lone OK button.
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        // Cancel lands here. With a lone OK button Qt reports Escape as Ok, so a dismissed notice
        // still returns kIdOk.
        default:
            return kIdCancel;
    }
}

}  // namespace zelm
