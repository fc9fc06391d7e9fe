#include "platform/qt/PasswordPrompt.h"

#include <string.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zelm {

namespace {

// Texts from the service are shown as plain text and cut to a sensible length.
constexpr qsizetype kMaxServiceText = 512;
constexpr char kAskingTitle[] = "Zelm";
constexpr char kCheckingTitle[] = "Zelm - checking";

QString ServiceText(const std::string& text) {
    return QString::fromUtf8(text).left(kMaxServiceText).trimmed();
}

void Wipe(QLineEdit& field) {
    field.setText(QString(field.text().size(), QChar('x')));
    field.clear();
}

class PromptDialog : public QDialog {
  public:
    explicit PromptDialog(const std::string& lastRefusal)
        : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint) {
        // The title tells whether the prompt waits for the user ("Zelm") or for the service.
        setWindowTitle(kCheckingTitle);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Enter your password to end the screen saver:", this));
        m_messages = new QLabel(this);
        m_messages->setObjectName("messages");
        m_messages->setTextFormat(Qt::PlainText);
        m_messages->setWordWrap(true);
        layout->addWidget(m_messages);
        m_question = new QLabel(this);
        m_question->setTextFormat(Qt::PlainText);
        layout->addWidget(m_question);
        m_field = new QLineEdit(this);
        m_field->setObjectName("password");
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setEnabled(false);
        // A menu would take the keyboard and pointer from the lock and give them back to no one.
        m_field->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(m_field);
        connect(m_field, &QLineEdit::returnPressed, this, [this] { GiveAnswer(); });
        if (!lastRefusal.empty())
            AddMessage(QString::fromStdString(lastRefusal));
        m_messages->setVisible(!m_messages->text().isEmpty());
        m_question->setText("Checking...");
    }
    ~PromptDialog() override { Wipe(*m_field); }

    // The service's question; answer receives what the user types (or nothing on cancel).
    void Ask(const std::string& question, bool hidden,
             std::function<void(std::optional<std::string>)> answer) {
        m_answer = std::move(answer);
        m_question->setText(ServiceText(question));
        m_field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        m_field->setEnabled(true);
        m_field->setFocus();
        setWindowTitle(kAskingTitle);
        Fit();
    }
    void Tell(const std::string& text) {
        const QString shown = ServiceText(text);
        if (!shown.isEmpty())
            m_told.append(shown);
        AddMessage(shown);
        Fit();
    }
    // The service's verdict: closes the prompt.
    void Decided(bool accepted) {
        m_refused = !accepted;
        done(accepted ? Accepted : Rejected);
    }
    bool Refused() const { return m_refused; }
    // What the service said during this prompt.
    std::string Told() const { return m_told.join("\n").toStdString(); }

  protected:
    void reject() override {
        if (m_answer)
            std::exchange(m_answer, nullptr)(std::nullopt);
        QDialog::reject();
    }

  private:
    void GiveAnswer() {
        if (!m_answer)
            return;
        std::string typed = m_field->text().toStdString();
        Wipe(*m_field);
        m_field->setEnabled(false);
        m_question->setText("Checking...");
        setWindowTitle(kCheckingTitle);
        std::exchange(m_answer, nullptr)(std::move(typed));
    }
    void AddMessage(const QString& text) {
        if (text.isEmpty())
            return;
        const QString shown = m_messages->text();
        m_messages->setText(shown.isEmpty() ? text : shown + "\n" + text);
        m_messages->setVisible(true);
    }
    void Fit() {
        adjustSize();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        move(screen.center() - rect().center());
    }

    QLabel* m_messages = nullptr;
    QLabel* m_question = nullptr;
    QLineEdit* m_field = nullptr;
    std::function<void(std::optional<std::string>)> m_answer;
    QStringList m_told;
    bool m_refused = false;
};

// What the check's thread and the dialog share. The dialog may be gone (cancelled, the saver
// ended) while the service still runs: the thread then gets no more answers.
struct Exchange {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::string> answer;
    bool hasAnswer = false;
    bool abandoned = false;
    QPointer<PromptDialog> dialog;  // touched on the user-interface thread only

    // Runs work on the user-interface thread while the dialog is there.
    void ToDialog(std::function<void(PromptDialog&)> work, std::shared_ptr<Exchange> self) {
        {
            std::lock_guard lock(mutex);
            if (abandoned)
                return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [self = std::move(self), work = std::move(work)] {
                if (self->dialog)
                    work(*self->dialog);
            },
            Qt::QueuedConnection);
    }
    void Abandon() {
        std::lock_guard lock(mutex);
        abandoned = true;
        answered.notify_all();
    }
};

class DialogConversation : public IPasswordConversation {
  public:
    explicit DialogConversation(std::shared_ptr<Exchange> exchange)
        : m_exchange(std::move(exchange)) {}

    std::optional<std::string> Ask(const std::string& question, bool hidden) override {
        {
            std::lock_guard lock(m_exchange->mutex);
            m_exchange->hasAnswer = false;
        }
        std::weak_ptr<Exchange> weak = m_exchange;
        m_exchange->ToDialog(
            [question, hidden, weak](PromptDialog& dialog) {
                dialog.Ask(question, hidden, [weak](std::optional<std::string> typed) {
                    if (auto exchange = weak.lock()) {
                        std::lock_guard lock(exchange->mutex);
                        exchange->answer = std::move(typed);
                        exchange->hasAnswer = true;
                        exchange->answered.notify_all();
                    }
                });
            },
            m_exchange);
        std::unique_lock lock(m_exchange->mutex);
        m_exchange->answered.wait(
            lock, [this] { return m_exchange->hasAnswer || m_exchange->abandoned; });
        if (m_exchange->abandoned || !m_exchange->answer)
            return std::nullopt;
        return std::exchange(m_exchange->answer, std::nullopt);
    }
    void Tell(const std::string& text, bool) override {
        m_exchange->ToDialog([text](PromptDialog& dialog) { dialog.Tell(text); }, m_exchange);
    }

  private:
    std::shared_ptr<Exchange> m_exchange;
};

}  // namespace

bool QtPasswordPrompt::Verify(WindowHandle) {
    PromptDialog dialog(m_lastRefusal);
    m_lastRefusal.clear();
    dialog.adjustSize();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    dialog.move(screen.center() - dialog.rect().center());
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    QApplication::processEvents();
    m_moveGrab(static_cast<WindowHandle>(dialog.winId()));

    auto exchange = std::make_shared<Exchange>();
    exchange->dialog = &dialog;
    // The thread keeps the exchange alive. The check object is the saver's, made before any
    // prompt and gone only as the process ends; a check still running then (a hung module)
    // ends with the process.
    std::thread([exchange, &check = m_check] {
        DialogConversation conversation(exchange);
        const bool accepted = check.Check(conversation);
        exchange->ToDialog([accepted](PromptDialog& d) { d.Decided(accepted); }, exchange);
    }).detach();

    const bool accepted = dialog.exec() == QDialog::Accepted;
    exchange->dialog = nullptr;
    exchange->Abandon();
    m_moveGrab(0);
    if (dialog.Refused()) {
        const std::string told = dialog.Told();
        m_lastRefusal = "The password was not accepted.";
        if (!told.empty())
            m_lastRefusal += "\n" + told;
    }
    return accepted;
}

}  // namespace zelm
