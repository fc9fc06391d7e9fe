#include "platform/qt/PasswordPrompt.h"

#include <X11/keysym.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/Wipe.h"
#include "platform/posix/PromptChannel.h"

namespace zelm {

namespace {

// Texts from the service are shown as plain text and cut to a sensible length.
constexpr qsizetype kMaxServiceText = 512;
constexpr char kAskingTitle[] = "Zelm";
constexpr char kCheckingTitle[] = "Zelm - checking";
// Longer answers than this are not typed by anyone; the rest of a longer one is dropped.
constexpr std::size_t kMaxAnswer = 1024;

QString ServiceText(const std::string& text) {
    return QString::fromUtf8(text).left(kMaxServiceText).trimmed();
}

// A page of memory that is never swapped out or dumped, wiped when it goes: what is typed is
// kept only in such pages.
class LockedPage {
  public:
    LockedPage() {
        const long page = sysconf(_SC_PAGESIZE);
        m_capacity = static_cast<std::size_t>(page > 0 ? page : 4096);
        void* memory =
            mmap(nullptr, m_capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            m_capacity = 0;
            return;
        }
        m_bytes = static_cast<char*>(memory);
        mlock(m_bytes, m_capacity);
        madvise(m_bytes, m_capacity, MADV_DONTDUMP);
    }
    ~LockedPage() {
        if (!m_bytes)
            return;
        WipeBytes(m_bytes, m_capacity);
        munlock(m_bytes, m_capacity);
        munmap(m_bytes, m_capacity);
    }
    LockedPage(const LockedPage&) = delete;
    LockedPage& operator=(const LockedPage&) = delete;

    char* Bytes() const { return m_bytes; }
    std::size_t Capacity() const { return m_capacity; }

  private:
    char* m_bytes = nullptr;
    std::size_t m_capacity = 0;
};

// The line being typed, wiped as it shrinks and when it goes.
class SecretLine {
  public:
    void Append(const char* text, std::size_t size) {
        const std::size_t room = std::min(kMaxAnswer, m_page.Capacity()) - m_size;
        const std::size_t taken = std::min(size, room);
        std::memcpy(m_page.Bytes() + m_size, text, taken);
        m_size += taken;
    }
    // Takes off the last character (all its UTF-8 bytes).
    void EraseLast() {
        while (m_size > 0) {
            const unsigned char byte = static_cast<unsigned char>(m_page.Bytes()[--m_size]);
            m_page.Bytes()[m_size] = 0;
            if ((byte & 0xC0) != 0x80)
                break;
        }
    }
    void Clear() {
        WipeBytes(m_page.Bytes(), m_size);
        m_size = 0;
    }
    // The characters typed, for the shown count.
    int Characters() const {
        int count = 0;
        for (std::size_t i = 0; i < m_size; ++i)
            count += (static_cast<unsigned char>(m_page.Bytes()[i]) & 0xC0) != 0x80;
        return count;
    }
    std::string Text() const { return std::string(m_page.Bytes() ? m_page.Bytes() : "", m_size); }

  private:
    LockedPage m_page;
    std::size_t m_size = 0;
};

// Keys typed before the service's first question (its modules still loading), kept for it in
// arrival order: as many as a page holds, the rest dropped.
class KeysAhead {
  public:
    void Keep(const ForwardedKey& key) {
        if ((m_count + 1) * sizeof key > m_page.Capacity())
            return;
        std::memcpy(m_page.Bytes() + m_count * sizeof key, &key, sizeof key);
        ++m_count;
    }
    // Hands each kept key to take, wiping it, and forgets them.
    template <typename Take>
    void Give(Take take) {
        const std::size_t count = std::exchange(m_count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            ForwardedKey key;
            std::memcpy(&key, m_page.Bytes() + i * sizeof key, sizeof key);
            WipeBytes(m_page.Bytes() + i * sizeof key, sizeof key);
            take(key);
            WipeBytes(&key, sizeof key);
        }
    }

  private:
    LockedPage m_page;
    std::size_t m_count = 0;
};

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
        // The field only shows: the keys come from the lock, and what they type is kept in a
        // SecretLine. A hidden answer shows as many placeholders as characters typed.
        m_field = new QLineEdit(this);
        m_field->setObjectName("password");
        m_field->setReadOnly(true);
        m_field->setFocusPolicy(Qt::NoFocus);
        m_field->setContextMenuPolicy(Qt::NoContextMenu);
        m_field->setEnabled(false);
        layout->addWidget(m_field);
        if (!lastRefusal.empty())
            AddMessage(QString::fromStdString(lastRefusal));
        m_messages->setVisible(!m_messages->text().isEmpty());
        m_question->setText("Checking...");
    }
    ~PromptDialog() override { ShowTyped(); }

    // The service's question; answer receives what the user types (or nothing on cancel).
    void Ask(const std::string& question, bool hidden,
             std::function<void(std::optional<std::string>)> answer) {
        m_answer = std::move(answer);
        m_hidden = hidden;
        m_typed.Clear();
        m_allSelected = false;
        ShowTyped();
        m_question->setText(ServiceText(question));
        m_field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        m_field->setEnabled(true);
        setWindowTitle(kAskingTitle);
        Fit();
        if (!std::exchange(m_asked, true))
            m_ahead.Give([this](const ForwardedKey& key) { Key(key); });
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

    // A key from the lock. Keys typed before the first question (the user typing the password
    // at once, while the service starts) are kept for it; after it, only keys typed while the
    // service waits for an answer count: a key typed while it checks an answer goes nowhere, so
    // that no answer is ever given to a later question that the user typed before it.
    void Key(const ForwardedKey& key) {
        if (key.keysym == XK_Escape) {
            reject();
            return;
        }
        if (!m_asked) {
            m_ahead.Keep(key);
            return;
        }
        if (!m_answer)
            return;
        switch (key.keysym) {
            case XK_Return:
            case XK_KP_Enter:
                GiveAnswer();
                return;
            case XK_BackSpace:
            case XK_Delete:
                if (m_allSelected) {
                    m_typed.Clear();
                } else if (key.keysym == XK_BackSpace) {
                    m_typed.EraseLast();
                }
                break;
            default:
                if (key.control && (key.keysym == XK_a || key.keysym == XK_A)) {
                    m_allSelected = true;
                    ShowTyped();
                    return;
                }
                if (key.control && (key.keysym == XK_u || key.keysym == XK_U)) {
                    m_typed.Clear();
                    break;
                }
                if (key.control || key.alt || key.textSize == 0 ||
                    static_cast<unsigned char>(key.text[0]) < 0x20 || key.text[0] == 0x7f) {
                    return;  // no text to type
                }
                if (m_allSelected)
                    m_typed.Clear();
                m_typed.Append(key.text, key.textSize);
                break;
        }
        m_allSelected = false;
        ShowTyped();
    }

    // Escape, or the lock's keys ended: the service gets no answer.
    void reject() override {
        if (m_answer)
            std::exchange(m_answer, nullptr)(std::nullopt);
        QDialog::reject();
    }

  private:
    void ShowTyped() {
        const QString shown = m_hidden ? QString(m_typed.Characters(), QChar('x'))
                                       : QString::fromStdString(m_typed.Text());
        m_field->setText(shown);
        if (m_allSelected)
            m_field->selectAll();
    }
    void GiveAnswer() {
        std::string typed = m_typed.Text();
        m_typed.Clear();
        m_allSelected = false;
        ShowTyped();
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
    SecretLine m_typed;
    KeysAhead m_ahead;
    bool m_asked = false;  // the service has asked its first question
    bool m_hidden = true;
    bool m_allSelected = false;
    std::function<void(std::optional<std::string>)> m_answer;
    QStringList m_told;
    bool m_refused = false;
};

// What the check's thread and the dialog share. The dialog may be gone (cancelled) while the
// service still runs: the thread then gets no more answers.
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
        if (answer)
            WipeString(*answer);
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
                    } else if (typed) {
                        WipeString(*typed);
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

PromptOutcome RunPasswordPrompt(IPasswordCheck& check, const PromptOptions& options) {
    PromptDialog dialog(options.lastRefusal);
    dialog.adjustSize();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    dialog.move(screen.center() - dialog.rect().center());
    dialog.show();
    QApplication::processEvents();
    if (options.onShown)
        options.onShown(static_cast<unsigned long>(dialog.winId()));

    // The lock's keys, one record at a time; its end (the lock gone) cancels.
    QSocketNotifier keys(options.keysFd, QSocketNotifier::Read);
    QObject::connect(&keys, &QSocketNotifier::activated, &dialog, [&] {
        unsigned char record[kKeyRecordSize];
        const ssize_t got = read(options.keysFd, record, sizeof record);
        if (got == static_cast<ssize_t>(sizeof record)) {
            if (const auto key = DecodeKey(record)) {
                ForwardedKey typed = *key;
                dialog.Key(typed);
                WipeBytes(&typed, sizeof typed);
            }
        } else if (got == 0) {
            keys.setEnabled(false);
            dialog.reject();
        }
        WipeBytes(record, sizeof record);
    });

    auto exchange = std::make_shared<Exchange>();
    exchange->dialog = &dialog;
    // The thread keeps the exchange alive; a check still running when the prompt ends (a hung
    // module) ends with the process.
    std::thread([exchange, &check] {
        DialogConversation conversation(exchange);
        const bool accepted = check.Check(conversation);
        exchange->ToDialog([accepted](PromptDialog& d) { d.Decided(accepted); }, exchange);
    }).detach();

    const bool accepted = dialog.exec() == QDialog::Accepted;
    exchange->dialog = nullptr;
    exchange->Abandon();
    PromptOutcome outcome;
    if (accepted) {
        outcome.end = PromptOutcome::End::Accepted;
    } else if (dialog.Refused()) {
        outcome.end = PromptOutcome::End::Refused;
        outcome.told = dialog.Told();
    }
    return outcome;
}

}  // namespace zelm
