#include "platform/qt/ConfigDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

#include "platform/qt/DialogUnits.h"
#include "settings/Settings.h"

namespace zelm {

namespace {

constexpr char kCaption[] = "Lumatrope Screen Saver Configuration Dialog";

// A pair of arrows that moves a number within its range and writes it into its buddy edit.
class UpDown : public QWidget {
  public:
    UpDown(QWidget* parent, QLineEdit* buddy, std::function<void(int)> moved)
        : QWidget(parent), m_buddy(buddy), m_moved(std::move(moved)) {
        auto* up = new QToolButton(this);
        auto* down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setObjectName("up");
        down->setObjectName("down");
        // The control itself takes no focus stop: its buddy does, and answers the arrow keys.
        up->setFocusPolicy(Qt::NoFocus);
        down->setFocusPolicy(Qt::NoFocus);
        m_up = up;
        m_down = down;
        connect(up, &QToolButton::clicked, [this] { Step(1); });
        connect(down, &QToolButton::clicked, [this] { Step(-1); });
        buddy->installEventFilter(this);
    }
    void SetRange(int low, int high) {
        m_low = low;
        m_high = high;
        SetPosition(m_position);
    }
    void SetPosition(int position) {
        m_position = std::clamp(position, m_low, m_high);
        m_buddy->setText(QString::number(m_position));
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        m_up->setGeometry(0, 0, width(), height() / 2);
        m_down->setGeometry(0, height() / 2, width(), height() - height() / 2);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // The arrow keys in the buddy move the number too.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up)
                return Step(1), true;
            if (key == Qt::Key_Down)
                return Step(-1), true;
        }
        return false;
    }

  private:
    void Step(int delta) {
        const int next = std::clamp(m_position + delta, m_low, m_high);
        if (next == m_position)
            return;
        SetPosition(next);
        m_moved(m_position);
    }

    QLineEdit* m_buddy;
    std::function<void(int)> m_moved;
    QWidget* m_up = nullptr;
    QWidget* m_down = nullptr;
    int m_low = 0, m_high = 100, m_position = 0;
};

class LinkLabel;

class QtConfigDialog : public QDialog, public IConfigView, public IFileChooser, public ILinkWidget {
  public:
    explicit QtConfigDialog(const ConfigDialogServices& services);
    ~QtConfigDialog() override;

    CConfigDlg& Logic() { return m_logic; }
    CHyperLink& Link() { return m_link; }

    // IConfigView
    void ShowControl(int id, bool show) override { Control(id)->setVisible(show); }
    void EnableControl(int id, bool enable) override { Control(id)->setEnabled(enable); }
    int SelectedTab() override { return m_tabs->currentIndex(); }
    std::vector<std::string> ListItems() override {
        std::vector<std::string> items;
        for (int i = 0; i < m_list->count(); ++i)
            items.push_back(ListText(i));
        return items;
    }
    int ListCount() override { return m_list->count(); }
    int ListSelection() override { return m_list->currentRow(); }
    void ListSelect(int index) override {
        m_list->setCurrentRow(index);
        if (index < 0)
            m_list->clearSelection();
    }
    std::string ListText(int index) override {
        return m_list->item(index)->text().toLocal8Bit().toStdString();
    }
    void ListInsert(int index, const std::string& text) override {
        m_list->insertItem(index < 0 ? m_list->count() : index,
                           QString::fromLocal8Bit(text.c_str()));
    }
    void ListDelete(int index) override { delete m_list->takeItem(index); }
    void ListClear() override { m_list->clear(); }
    int TextWidth(const std::string& text) override {
        return m_list->fontMetrics().horizontalAdvance(QString::fromLocal8Bit(text.c_str()));
    }
    void SetListHorizontalExtent(int) override {}  // the list's scroll range follows its items
    void AddTab(const std::string& text) override {
        m_tabs->addTab(QString::fromStdString(text));
        m_tabs->resize(m_tabs->sizeHint());
        m_tabs->raise();
    }
    void SetLinkUnderline(bool underline) override;
    void SetSpinRange(int id, int low, int high) override { UpDownFor(id)->SetRange(low, high); }
    void SetSpinPosition(int id, int position) override { UpDownFor(id)->SetPosition(position); }
    void SetSliderRange(int low, int high) override {
        QSignalBlocker quiet(m_slider);
        m_slider->setRange(low, high);
    }
    void SetSliderPosition(int position) override {
        QSignalBlocker quiet(m_slider);
        m_slider->setValue(position);
    }
    int SliderPosition() override { return m_slider->value(); }
    int MonitorCount() override { return static_cast<int>(QGuiApplication::screens().size()); }
    int ScreenWidth() override { return QGuiApplication::primaryScreen()->geometry().width(); }
    int ScreenHeight() override { return QGuiApplication::primaryScreen()->geometry().height(); }
    bool UpdateData(bool pull) override;
    void EndDialog(int result) override { QDialog::done(result); }

    // IFileChooser
    std::optional<ChosenFiles> Choose(const std::string& initialFolder) override;

    // ILinkWidget
    void Redraw() override;
    void SetCapture(bool capture) override;

  protected:
    void accept() override { m_logic.OnOK(); }
    void reject() override { m_logic.OnCancel(); }

  private:
    QRect Units(int x, int y, int w, int h) const { return m_units(x, y, w, h); }
    template <typename W>
    W* Place(W* widget, int id, int x, int y, int w, int h) {
        widget->setObjectName(QString("ctl%1").arg(id));
        widget->setGeometry(Units(x, y, w, h));
        m_controls[id] = widget;
        return widget;
    }
    QWidget* Control(int id) { return m_controls.at(id); }
    UpDown* UpDownFor(int id) {
        return id == kCtlPasswordDelaySpin ? m_delaySpin : m_sensitivitySpin;
    }
    QLabel* Static(int id, const char* text, int x, int y, int w, int h) {
        auto* label =
            Place(new QLabel(QString::fromUtf8(text).replace("&&", "&"), this), id, x, y, w, h);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (h > 10) {
            label->setWordWrap(true);
        } else {
            WidenToText(label);  // a one-line label keeps its whole line
        }
        return label;
    }
    // Check boxes and radio buttons draw their indicator wider than the template allowed for:
    // they may grow to their text, to the right, where nothing else stands on their page.
    void WidenToText(QWidget* widget) {
        if (widget->sizeHint().width() > widget->width()) {
            widget->resize(widget->sizeHint().width(), widget->height());
        }
    }
    QCheckBox* Check(int id, const char* text, int x, int y, int w, int h) {
        auto* box = Place(new QCheckBox(text, this), id, x, y, w, h);
        WidenToText(box);
        connect(box, &QCheckBox::clicked, [this] { m_logic.OnOptionCheck(); });
        return box;
    }
    bool PullInteger(QLineEdit* edit, int low, int high, int& field);

    DialogUnits m_units{font()};
    std::map<int, QWidget*> m_controls;
    QTabBar* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QSlider* m_slider = nullptr;
    QLineEdit* m_delayEdit = nullptr;
    QLineEdit* m_sensitivityEdit = nullptr;
    UpDown* m_delaySpin = nullptr;
    UpDown* m_sensitivitySpin = nullptr;
    QCheckBox* m_span = nullptr;
    QCheckBox* m_random = nullptr;
    QCheckBox* m_mute = nullptr;
    QCheckBox* m_aspect = nullptr;
    QButtonGroup* m_sizes = nullptr;
    QLabel* m_version = nullptr;
    LinkLabel* m_linkLabel = nullptr;
    IMessageBox& m_messages;
    CConfigDlg m_logic;
    CHyperLink m_link;
};

// The static that works as a link: pointing hand, tooltip, hover tracking and click.
class LinkLabel : public QLabel {
  public:
    LinkLabel(const QString& text, QtConfigDialog* dialog)
        : QLabel(text, dialog), m_dialog(dialog) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(text);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        m_dialog->Link().OnMouseMove(rect().contains(event->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_dialog->Link().OnLinkClicked();
        }
    }

  private:
    QtConfigDialog* m_dialog;
};

QtConfigDialog::QtConfigDialog(const ConfigDialogServices& services)
    : m_messages(services.messages),
      m_logic(*this, services.profile, services.messages, services.shell, *this,
              services.addresses),
      m_link(services.linkPlatform, *this, services.messages, kAppName) {
    setWindowTitle(kCaption);
    setFixedSize(Units(0, 0, 298, 271).size());
    // Black text on white for the dialog and every control.
    QPalette palette;
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase}) {
        palette.setColor(role, Qt::white);
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, Qt::black);
    }
    setPalette(palette);
    setAutoFillBackground(true);

    // The controls in template order, which is also the keyboard order.
    auto* accept = Place(new QPushButton("&Accept", this), kCtlAccept, 244, 7, 47, 14);
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, [this] { m_logic.OnOK(); });
    auto* cancel = Place(new QPushButton("&Cancel", this), kCtlCancel, 244, 27, 47, 14);
    connect(cancel, &QPushButton::clicked, [this] { m_logic.OnCancel(); });
    auto button = [this](int id, const char* text, int x, std::function<void()> handler) {
        auto* b = Place(new QPushButton(text, this), id, x, 244, 44, 14);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, std::move(handler));
        return b;
    };
    button(kCtlDelete, "&Delete", 11, [this] { m_logic.OnDelete(); });
    button(kCtlClearAll, "C&lear All", 56, [this] { m_logic.OnClearAll(); });
    button(kCtlAdd, "A&dd", 101, [this] { m_logic.OnAdd(); });
    button(kCtlMoveDown, "&Move Down", 146, [this] { m_logic.OnMoveDown(); });
    button(kCtlMoveUp, "Move &Up", 191, [this] { m_logic.OnMoveUp(); });
    button(kCtlSave, "&Save", 236, [this] { m_logic.OnSave(); })->setEnabled(false);
    auto* group = Place(new QFrame(this), 1037, 4, 7, 236, 37);
    group->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_list = Place(new QListWidget(this), kCtlFileList, 10, 93, 275, 147);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_span = Check(kCtlSpanMonitors, "Span All Monitors", 103, 113, 75, 10);
    m_span->setEnabled(false);
    m_random = Check(kCtlRandom, "Play in Random Order", 103, 124, 81, 10);
    m_aspect = Check(kCtlMaintainAspect, "Maintain aspect ratio", 103, 135, 79, 9);
    m_delayEdit = Place(new QLineEdit(this), kCtlPasswordDelay, 103, 175, 24, 12);
    m_delaySpin = Place(new UpDown(this, m_delayEdit,
                                   [this](int p) { m_logic.OnVScroll(kCtlPasswordDelaySpin, p); }),
                        kCtlPasswordDelaySpin, 116, 176, 11, 10);
    Static(1042, "Mouse sensitivity in pixels", 129, 159, 98, 9);
    Static(1041, "secs before requiring a password", 128, 179, 106, 9);
    Static(1040, "Wait", 86, 179, 16, 8);
    m_sizes = new QButtonGroup(this);
    auto radio = [this](int index, int x, int y) {
        const SizeOption& option = SizeOptions()[static_cast<std::size_t>(index)];
        static const char* const texts[] = {"320 x 240",     "640 x 480",   "800 x 600",
                                            "1024 x 768",    "1152 x 864",  "1280 x 1024",
                                            "Original Size", "Full Screen", "Ping-Pong Mode"};
        auto* r = Place(new QRadioButton(texts[index], this), option.id, x, y, 68, 8);
        WidenToText(r);
        m_sizes->addButton(r, index);
        connect(r, &QRadioButton::clicked, [this, index] { m_logic.OnSizeRadio(index); });
    };
    radio(0, 101, 100);
    radio(1, 101, 113);
    radio(2, 101, 124);
    radio(3, 101, 137);
    m_sensitivityEdit = Place(new QLineEdit(this), kCtlMouseSensitivity, 103, 156, 24, 12);
    m_sensitivitySpin =
        Place(new UpDown(this, m_sensitivityEdit,
                         [this](int p) { m_logic.OnVScroll(kCtlMouseSensitivitySpin, p); }),
              kCtlMouseSensitivitySpin, 115, 158, 11, 10);
    radio(4, 101, 148);
    radio(5, 101, 161);
    radio(6, 101, 172);
    radio(7, 101, 185);
    radio(8, 101, 196);
    m_slider = Place(new QSlider(Qt::Vertical, this), kCtlVolume, 192, 106, 15, 118);
    m_slider->setInvertedAppearance(true);  // 0, the outside level, at the top
    m_slider->setTickPosition(QSlider::NoTicks);
    connect(m_slider, &QSlider::valueChanged, [this](int v) { m_logic.OnVScroll(kCtlVolume, v); });
    m_mute = Check(kCtlMute, "&Mute Sound", 53, 157, 58, 10);
    Static(1039, "Volume", 187, 95, 24, 9);
    // The tab strip over its frame; the page controls lie above it.
    auto* pane = Place(new QFrame(this), 1035, 4, 75, 287, 189);
    pane->setFrameStyle(QFrame::Box | QFrame::Plain);
    pane->lower();
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName("ctl1034");
    m_tabs->move(Units(4, 75, 0, 0).topLeft());
    m_controls[kCtlTabs] = m_tabs;
    connect(m_tabs, &QTabBar::currentChanged, [this](int) { m_logic.OnTabSelChange(); });
    Static(1043,
           "Volume sets the sound level while screen saving.  It does not affect any settings "
           "outside the screen saver.  It only acts to lower the volume, it cannot raise it above "
           "the outside level.  The mute option overrides the volume control and disables sound.",
           21, 223, 254, 33);
    Static(1044,
           "Only one of these options can be selected.  They set the size of the playback window.  "
           "For slower computers choose a smaller window.  Ping Pong mode plays the file in its "
           "original size && moves it around the screen at random speeds && directions.",
           23, 216, 252, 37);
    Static(1045,
           "Span all monitors enables support for multiple monitors.   Play in random order "
           "selects random or sequential playing order.  Mouse sensitivity and password delay are "
           "options for dismissing the screen saver.",
           18, 221, 257, 37);
    auto* mail = Place(new QPushButton("Email:   Support", this), kCtlSupportMail, 10, 27, 105, 13);
    mail->setAutoDefault(false);
    connect(mail, &QPushButton::clicked, [this] { m_logic.OnSupportMail(); });
    m_version = Static(kCtlVersion, "V2.100", 206, 13, 28, 9);
    auto* update = Place(new QPushButton("Check internet for an update", this), kCtlCheckUpdate,
                         126, 27, 105, 13);
    update->setAutoDefault(false);
    connect(update, &QPushButton::clicked, services.checkForUpdate);
    Static(1053,
           "Please help the further development of this screen saver with a donation (the "
           "button above), and find news on the web site:",
           18, 45, 262, 17);
    m_linkLabel = Place(new LinkLabel(QString::fromStdString(services.downloadPage), this),
                        kCtlLink, 18, 62, 137, 10);
    m_link.SetAddress(services.downloadPage);
    Static(1054, "- thank you!", 151, 62, 120, 10);
    auto* donate = Place(new QPushButton("Make a Donation", this), kCtlDonate, 10, 13, 105, 13);
    donate->setAutoDefault(false);
    connect(donate, &QPushButton::clicked, [this] { m_logic.OnDonate(); });
    pane->lower();
}

QtConfigDialog::~QtConfigDialog() = default;

void QtConfigDialog::SetLinkUnderline(bool underline) {
    m_link.EnableUnderline(underline);
    QFont font = m_linkLabel->font();
    font.setUnderline(underline);
    m_linkLabel->setFont(font);
}

void QtConfigDialog::Redraw() {
    // In this dialog the link is black in every state (the dialog's colour rule wins).
    if (m_linkLabel)
        m_linkLabel->update();
}

void QtConfigDialog::SetCapture(bool capture) {
    if (capture) {
        m_linkLabel->grabMouse();
    } else {
        m_linkLabel->releaseMouse();
    }
}

bool QtConfigDialog::PullInteger(QLineEdit* edit, int low, int high, int& field) {
    const std::string text = edit->text().toStdString();
    if (auto error = IntegerFieldError(text, low, high)) {
        m_messages.Show(*error, kAppName, kMbOk | kMbIconExclamation);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    field = std::stoi(text);
    return true;
}

bool QtConfigDialog::UpdateData(bool pull) {
    CConfigDlg& d = m_logic;
    auto pushCheck = [](QCheckBox* box, int value) { box->setChecked(value == 1); };
    if (!pull) {
        pushCheck(m_span, d.m_bSpanMonitors);
        pushCheck(m_random, d.m_bRandom);
        pushCheck(m_mute, d.m_bMute);
        m_delayEdit->setText(QString::number(d.m_nPasswordDelayText));
        m_sensitivityEdit->setText(QString::number(d.m_nMouseSensitivityText));
        pushCheck(m_aspect, d.m_bMaintainAspect);
        if (auto* selected = m_sizes->button(d.m_nVideoSizeNum)) {
            selected->setChecked(true);
        } else if (auto* checked = m_sizes->checkedButton()) {
            m_sizes->setExclusive(false);
            checked->setChecked(false);
            m_sizes->setExclusive(true);
        }
        m_version->setText(QString::fromStdString(d.m_strVersion));
        return true;
    }
    // In exchange order; the pull stops at the first field that fails.
    d.m_bSpanMonitors = m_span->isChecked() ? 1 : 0;
    d.m_bRandom = m_random->isChecked() ? 1 : 0;
    d.m_bMute = m_mute->isChecked() ? 1 : 0;
    if (!PullInteger(m_delayEdit, kPasswordDelayMin, kPasswordDelayMax, d.m_nPasswordDelayText)) {
        return false;
    }
    if (!PullInteger(m_sensitivityEdit, kMouseSensitivityMin, kMouseSensitivityMax,
                     d.m_nMouseSensitivityText)) {
        return false;
    }
    d.m_bMaintainAspect = m_aspect->isChecked() ? 1 : 0;
    d.m_nVideoSizeNum = m_sizes->checkedId();
    return true;
}

std::optional<ChosenFiles> QtConfigDialog::Choose(const std::string& initialFolder) {
    // The stored default, a single backslash, is the root folder here.
    const QString folder =
        initialFolder == "\\" ? QString("/") : QString::fromLocal8Bit(initialFolder.c_str());
    const QString filters =
        QString("%1(%2);;%3(%4)")
            .arg(kMediaFilterText, QString(kMediaFilterPattern).replace(';', ' '),
                 kAllFilesFilterText, "*");
    const QStringList files = QFileDialog::getOpenFileNames(
        this, kAddFilesTitle, folder, filters, nullptr, QFileDialog::DontUseNativeDialog);
    if (files.isEmpty())
        return std::nullopt;
    ChosenFiles chosen;
    for (const QString& file : files)
        chosen.paths.push_back(file.toLocal8Bit().toStdString());
    chosen.folder = QFileInfo(files.front()).absolutePath().toLocal8Bit().toStdString();
    return chosen;
}

}  // namespace

void RunQtConfigDialog(const ConfigDialogServices& services, WindowHandle owner) {
    QtConfigDialog dialog(services);
    dialog.winId();
    if (owner) {
        if (QWindow* foreign = QWindow::fromWinId(static_cast<WId>(owner))) {
            dialog.windowHandle()->setTransientParent(foreign);
        }
    }
    dialog.Logic().OnInitDialog(services.ownVersion);
    dialog.exec();
}

}  // namespace zelm
