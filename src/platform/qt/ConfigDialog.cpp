#include "platform/qt/ConfigDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QWindow>

#include "platform/posix/Folders.h"
#include "platform/qt/DialogControls.h"
#include "platform/qt/LinkLabel.h"
#include "platform/qt/UpDown.h"
#include "settings/Settings.h"

namespace zelm {

namespace {

// Black text on white for the dialog and every control; a disabled control keeps the
// platform's grey text, so that it looks as unavailable as it is.
QPalette BlackOnWhite() {
    QPalette palette;
    for (auto role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase}) {
        // Without a group this sets the colour for disabled controls too, so their background is
        // white like the rest.
        palette.setColor(role, Qt::white);
    }
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, Qt::black);
    }
    return palette;
}

class QtConfigDialog : public QDialog, public IConfigView, public IFileChooser, public ILinkWidget {
  public:
    explicit QtConfigDialog(const ConfigDialogServices& services);
    ~QtConfigDialog() override;

    CConfigDlg& Logic() { return m_logic; }

    // IConfigView
    void ShowControl(int id, bool show) override { m_controls.Widget(id)->setVisible(show); }
    void EnableControl(int id, bool enable) override { m_controls.Widget(id)->setEnabled(enable); }
    void SetToolTip(int id, const std::string& text) override {
        m_controls.Widget(id)->setToolTip(QString::fromStdString(text));
    }
    std::string GetText(int id) override {
        return m_controls.Get<QLineEdit>(id).text().toStdString();
    }
    void SetText(int id, const std::string& text) override;
    bool GetCheck(int id) override { return m_controls.Get<QAbstractButton>(id).isChecked(); }
    void SetCheck(int id, bool checked) override;
    void FocusText(int id) override {
        auto& edit = m_controls.Get<QLineEdit>(id);
        edit.setFocus();
        edit.selectAll();
    }
    int SelectedTab() override { return m_tabs.currentIndex(); }
    int ListCount() override { return m_list.count(); }
    int ListSelection() override { return m_list.currentRow(); }
    void ListSelect(int index) override {
        m_list.setCurrentRow(index);
        if (index < 0)
            m_list.clearSelection();
    }
    std::string ListText(int index) override {
        return m_list.item(index)->text().toLocal8Bit().toStdString();
    }
    void ListInsert(int index, const std::string& text) override {
        m_list.insertItem(index < 0 ? m_list.count() : index, QString::fromLocal8Bit(text.c_str()));
    }
    void ListDelete(int index) override { delete m_list.takeItem(index); }
    void ListClear() override { m_list.clear(); }
    int TextWidth(const std::string& text) override {
        return m_list.fontMetrics().horizontalAdvance(QString::fromLocal8Bit(text.c_str()));
    }
    void SetListHorizontalExtent(int) override {}  // the list's scroll range follows its items
    void AddTab(const std::string& text) override {
        m_tabs.addTab(QString::fromStdString(text));
        m_tabs.resize(m_tabs.sizeHint());
        m_tabs.raise();
    }
    void SetLinkUnderline(bool underline) override;
    void SetSpinRange(int id, int low, int high) override {
        m_controls.Get<UpDown>(id).SetRange(low, high);
    }
    void SetSpinPosition(int id, int position) override {
        m_controls.Get<UpDown>(id).SetPosition(position);
    }
    void SetSliderRange(int low, int high) override {
        QSignalBlocker quiet(m_slider);
        m_slider.setRange(low, high);
    }
    void SetSliderPosition(int position) override {
        QSignalBlocker quiet(m_slider);
        m_slider.setValue(position);
    }
    int SliderPosition() override { return m_slider.value(); }
    int MonitorCount() override { return static_cast<int>(QGuiApplication::screens().size()); }
    int ScreenWidth() override { return QGuiApplication::primaryScreen()->geometry().width(); }
    int ScreenHeight() override { return QGuiApplication::primaryScreen()->geometry().height(); }
    void EndDialog(int result) override { QDialog::done(result); }

    // IFileChooser
    std::optional<ChosenFiles> Choose(const std::string& initialFolder) override;
    std::optional<std::string> ChooseFolder(const std::string& initialFolder) override;
    char PathSeparator() override { return '/'; }

    // ILinkWidget
    void Redraw() override;
    void SetCapture(bool capture) override;

  protected:
    void accept() override { m_logic.OnCommand(kCtlAccept); }
    void reject() override { m_logic.OnCommand(kCtlCancel); }

  private:
    void Connect(const ConfigDialogServices& services);

    CConfigDlg m_logic;
    CHyperLink m_link;
    DialogControls m_controls;
    QTabBar& m_tabs;
    QListWidget& m_list;
    QSlider& m_slider;
    LinkLabel& m_linkLabel;
};

QtConfigDialog::QtConfigDialog(const ConfigDialogServices& services)
    : m_logic(*this, services.profile, services.messages, services.shell, *this, services.addresses,
              services.checkForUpdate),
      m_link(services.linkPlatform, *this, services.messages, kAppName),
      m_controls(*this, ConfigDialogTemplate()),
      m_tabs(m_controls.Get<QTabBar>(kCtlTabs)),
      m_list(m_controls.Get<QListWidget>(kCtlFileList)),
      m_slider(m_controls.Get<QSlider>(kCtlVolume)),
      m_linkLabel(m_controls.Get<LinkLabel>(kCtlLink)) {
    setPalette(BlackOnWhite());
    setAutoFillBackground(true);
    Connect(services);
}

// Every click goes to the logic's command dispatch; each radio group is a button group, so that
// its buttons exclude one another and the arrow keys move within it.
void QtConfigDialog::Connect(const ConfigDialogServices& services) {
    QButtonGroup* group = nullptr;
    for (const DialogControl& control : ConfigDialogTemplate().controls) {
        if (control.style & kStyleGroup)
            group = nullptr;
        switch (control.kind) {
            case ControlKind::kRadioButton:
                if (!group)
                    group = new QButtonGroup(this);
                group->addButton(&m_controls.Get<QRadioButton>(control.id));
                [[fallthrough]];
            case ControlKind::kPushButton:
            case ControlKind::kDefPushButton:
            case ControlKind::kCheckBox:
                connect(&m_controls.Get<QAbstractButton>(control.id), &QAbstractButton::clicked,
                        [this, id = control.id] { m_logic.OnCommand(id); });
                break;
            default:
                break;
        }
    }
    // Enter with the focus on Cancel cancels.
    m_controls.Get<QPushButton>(kCtlCancel).setAutoDefault(true);
    for (int id : {kCtlPasswordDelaySpin, kCtlMouseSensitivitySpin}) {
        m_controls.Get<UpDown>(id).OnMoved([this, id](int p) { m_logic.OnVScroll(id, p); });
    }
    connect(&m_slider, &QSlider::valueChanged, [this](int v) { m_logic.OnVScroll(kCtlVolume, v); });
    connect(&m_tabs, &QTabBar::currentChanged, [this](int) { m_logic.OnTabSelChange(); });
    // The address, then "- thank you!" right after it on the same line, both within the
    // dialog: the text decides the widths, not the template's boxes.
    auto& thanks = m_controls.Get<QLabel>(kCtlThanks);
    const int gap = fontMetrics().horizontalAdvance(' ');
    const int thanksWidth = thanks.fontMetrics().horizontalAdvance(thanks.text()) + 1;
    const int room = width() - 2 * m_linkLabel.x() - gap - thanksWidth;
    m_linkLabel.SetAddress(QString::fromStdString(services.downloadPage), room);
    thanks.setGeometry(m_linkLabel.geometry().right() + 1 + gap, m_linkLabel.y(), thanksWidth,
                       thanks.height());
    m_linkLabel.OnMouseMove([this](bool inside) { m_link.OnMouseMove(inside); });
    m_linkLabel.OnClick([this] { m_link.OnLinkClicked(); });
    m_link.SetAddress(services.downloadPage);
}

QtConfigDialog::~QtConfigDialog() = default;

void QtConfigDialog::SetLinkUnderline(bool underline) {
    m_link.EnableUnderline(underline);
    QFont font = m_linkLabel.font();
    font.setUnderline(underline);
    m_linkLabel.setFont(font);
}

void QtConfigDialog::Redraw() {
    // In this dialog the link is black in every state (the dialog's colour rule wins).
    m_linkLabel.update();
}

void QtConfigDialog::SetCapture(bool capture) {
    if (capture) {
        // While the mouse is grabbed, moves outside the label still reach it, which is how
        // LinkLabel can report that the pointer has left.
        m_linkLabel.grabMouse();
    } else {
        m_linkLabel.releaseMouse();
    }
}

void QtConfigDialog::SetText(int id, const std::string& text) {
    QWidget* widget = m_controls.Widget(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(QString::fromStdString(text));
    } else {
        m_controls.Get<QLabel>(id).setText(QString::fromStdString(text));
    }
}

void QtConfigDialog::SetCheck(int id, bool checked) {
    auto& button = m_controls.Get<QAbstractButton>(id);
    QButtonGroup* group = button.group();
    if (!checked && button.isChecked() && group && group->exclusive()) {
        // An exclusive group keeps one button checked; this one is cleared all the same.
        group->setExclusive(false);
        button.setChecked(false);
        group->setExclusive(true);
        return;
    }
    button.setChecked(checked);
}

// The stored default, a single backslash (no folder yet), is where people keep videos.
QString StartFolder(const std::string& initialFolder) {
    const std::string start = initialFolder == "\\" ? VideosFolder() : initialFolder;
    return QString::fromLocal8Bit(start.c_str());
}

std::optional<ChosenFiles> QtConfigDialog::Choose(const std::string& initialFolder) {
    const QString folder = StartFolder(initialFolder);
    const QString filters =
        QString("%1(%2);;%3(%4)")
            .arg(kMediaFilterText.data(), QString(kMediaFilterPattern).replace(';', ' '),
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

std::optional<std::string> QtConfigDialog::ChooseFolder(const std::string& initialFolder) {
    // Qt's own dialog, like the file chooser.
    const QString folder = QFileDialog::getExistingDirectory(
        this, kAddFolderTitle, StartFolder(initialFolder),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toLocal8Bit().toStdString();
}

}  // namespace

void RunQtConfigDialog(const ConfigDialogServices& services, WindowHandle owner) {
    QtConfigDialog dialog(services);
    // Called for its effect: it creates the native window, without which windowHandle() below
    // would be null.
    dialog.winId();
    if (owner) {
        // Qt may be unable to wrap the foreign window and return null; the dialog then runs
        // without an owner.
        if (QWindow* foreign = QWindow::fromWinId(static_cast<WId>(owner))) {
            dialog.windowHandle()->setTransientParent(foreign);
        }
    }
    // Runs once the widgets exist and are connected, and before exec(), so the dialog is filled in
    // when it appears.
    dialog.Logic().OnInitDialog(services.ownVersion);
    dialog.exec();
}

}  // namespace zelm
