/*
 * Shows the configuration dialog with Qt widgets and hands what the user does to CConfigDlg, which
 * acts on the widgets through interfaces that the dialog itself implements. The constructor builds
 * the widgets from the template and then connects them; after that RunQtConfigDialog lets the
 * logic initialise itself and enters the modal loop. UpdateData copies the option fields between
 * widgets and logic in either direction. List texts and file paths cross that border in the local
 * 8-bit encoding, so both directions must keep to it.
 */
#include "platform/qt/ConfigDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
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
    // An id that the template does not have makes the map lookup throw std::out_of_range.
    void EnableControl(int id, bool enable) override { m_controls.Widget(id)->setEnabled(enable); }
    int SelectedTab() override { return m_tabs.currentIndex(); }
    std::vector<std::string> ListItems() override {
        std::vector<std::string> items;
        for (int i = 0; i < m_list.count(); ++i)
            items.push_back(ListText(i));
        return items;
    }
    int ListCount() override { return m_list.count(); }
    int ListSelection() override { return m_list.currentRow(); }
    void ListSelect(int index) override {
        // Row -1 leaves no current item; the highlight is separate state, so it is cleared as
        // well.
        m_list.setCurrentRow(index);
        if (index < 0)
            m_list.clearSelection();
    }
    std::string ListText(int index) override {
        // The index must be that of an existing row: item() gives null for others.
        return m_list.item(index)->text().toLocal8Bit().toStdString();
    }
    void ListInsert(int index, const std::string& text) override {
        // A negative index appends: with three items, -1 inserts at row 3.
        m_list.insertItem(index < 0 ? m_list.count() : index, QString::fromLocal8Bit(text.c_str()));
    }
    // takeItem() gives up the list's ownership of the item, so it has to be deleted here.
    void ListDelete(int index) override { delete m_list.takeItem(index); }
    void ListClear() override { m_list.clear(); }
    int TextWidth(const std::string& text) override {
        return m_list.fontMetrics().horizontalAdvance(QString::fromLocal8Bit(text.c_str()));
    }
    void SetListHorizontalExtent(int) override {}  // the list's scroll range follows its items
    void AddTab(const std::string& text) override {
        m_tabs.addTab(QString::fromStdString(text));
        // No layout manages the strip, so it is resized after each new tab, and raised to stay
        // above the pane's frame.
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
        // Setting a range can also move the value into it; with signals blocked, that does not
        // come back to the logic as a user's move through OnVScroll.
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
    bool UpdateData(bool pull) override;
    // Closes through done() directly, because accept() and reject() are overridden to ask the
    // logic and would lead back into it.
    void EndDialog(int result) override { QDialog::done(result); }

    // IFileChooser
    std::optional<ChosenFiles> Choose(const std::string& initialFolder) override;

    // ILinkWidget
    void Redraw() override;
    void SetCapture(bool capture) override;

  protected:
    // Escape and the window's close button arrive at reject(). Neither override closes anything by
    // itself: the dialog stays open until the logic calls EndDialog.
    void accept() override { m_logic.OnOK(); }
    void reject() override { m_logic.OnCancel(); }

  private:
    void Connect(const ConfigDialogServices& services);
    bool PullInteger(QLineEdit& edit, int low, int high, int& field);

    IMessageBox& m_messages;
    // The logic and the link are constructed before the controls and are given this half-built
    // dialog, so their constructors must not call back into it.
    CConfigDlg m_logic;
    CHyperLink m_link;
    // Has to be declared before the references below, which are bound to its widgets in the
    // constructor. The widgets themselves are children of the dialog, which deletes them.
    DialogControls m_controls;
    QTabBar& m_tabs;
    QListWidget& m_list;
    QSlider& m_slider;
    QLineEdit& m_delayEdit;
    QLineEdit& m_sensitivityEdit;
    QCheckBox& m_span;
    QCheckBox& m_random;
    QCheckBox& m_mute;
    QCheckBox& m_aspect;
    QLabel& m_version;
    LinkLabel& m_linkLabel;
    QButtonGroup* m_sizes;
};

QtConfigDialog::QtConfigDialog(const ConfigDialogServices& services)
    : m_messages(services.messages),
      m_logic(*this, services.profile, services.messages, services.shell, *this,
              services.addresses),
      m_link(services.linkPlatform, *this, services.messages, kAppName),
      m_controls(*this, ConfigDialogTemplate()),
      m_tabs(m_controls.Get<QTabBar>(kCtlTabs)),
      m_list(m_controls.Get<QListWidget>(kCtlFileList)),
      m_slider(m_controls.Get<QSlider>(kCtlVolume)),
      m_delayEdit(m_controls.Get<QLineEdit>(kCtlPasswordDelay)),
      m_sensitivityEdit(m_controls.Get<QLineEdit>(kCtlMouseSensitivity)),
      m_span(m_controls.Get<QCheckBox>(kCtlSpanMonitors)),
      m_random(m_controls.Get<QCheckBox>(kCtlRandom)),
      m_mute(m_controls.Get<QCheckBox>(kCtlMute)),
      m_aspect(m_controls.Get<QCheckBox>(kCtlMaintainAspect)),
      m_version(m_controls.Get<QLabel>(kCtlVersion)),
      m_linkLabel(m_controls.Get<LinkLabel>(kCtlLink)),
      m_sizes(new QButtonGroup(this)) {
    setPalette(BlackOnWhite());
    setAutoFillBackground(true);
    Connect(services);
}

// Each control's behaviour, by id.
void QtConfigDialog::Connect(const ConfigDialogServices& services) {
    const std::pair<int, void (CConfigDlg::*)()> clicks[] = {
        {kCtlAccept, &CConfigDlg::OnOK},
        {kCtlCancel, &CConfigDlg::OnCancel},
        {kCtlDelete, &CConfigDlg::OnDelete},
        {kCtlClearAll, &CConfigDlg::OnClearAll},
        {kCtlAdd, &CConfigDlg::OnAdd},
        {kCtlMoveDown, &CConfigDlg::OnMoveDown},
        {kCtlMoveUp, &CConfigDlg::OnMoveUp},
        {kCtlSave, &CConfigDlg::OnSave},
        {kCtlSupportMail, &CConfigDlg::OnSupportMail},
        {kCtlDonate, &CConfigDlg::OnDonate},
        {kCtlSpanMonitors, &CConfigDlg::OnOptionCheck},
        {kCtlRandom, &CConfigDlg::OnOptionCheck},
        {kCtlMaintainAspect, &CConfigDlg::OnOptionCheck},
        {kCtlMute, &CConfigDlg::OnOptionCheck},
    };
    for (const auto& [id, handler] : clicks) {
        // clicked, unlike toggled, is not sent for setChecked(), so UpdateData can fill the check
        // boxes without setting off OnOptionCheck. The handler is copied by name because a
        // structured binding cannot be captured directly before C++20.
        connect(&m_controls.Get<QAbstractButton>(id), &QAbstractButton::clicked,
                [this, handler = handler] { (m_logic.*handler)(); });
    }
    // Enter with the focus on Cancel cancels.
    m_controls.Get<QPushButton>(kCtlCancel).setAutoDefault(true);
    connect(&m_controls.Get<QPushButton>(kCtlCheckUpdate), &QPushButton::clicked,
            services.checkForUpdate);
    for (const auto& option : SizeOptions()) {
        const int index = RadioIndex(ConfigDialogTemplate(), option.id);
        auto& radio = m_controls.Get<QRadioButton>(option.id);
        // The index doubles as the button's id in the group, so that UpdateData can turn
        // m_nVideoSizeNum into a button and back without a table.
        m_sizes->addButton(&radio, index);
        connect(&radio, &QRadioButton::clicked, [this, index] { m_logic.OnSizeRadio(index); });
    }
    for (int id : {kCtlPasswordDelaySpin, kCtlMouseSensitivitySpin}) {
        m_controls.Get<UpDown>(id).OnMoved([this, id](int p) { m_logic.OnVScroll(id, p); });
    }
    // Dragging, keys and the wheel all end in valueChanged; the setters above block it for changes
    // made by the logic.
    connect(&m_slider, &QSlider::valueChanged, [this](int v) { m_logic.OnVScroll(kCtlVolume, v); });
    // Qt also sends this when the first tab goes into an empty strip, so OnTabSelChange can run
    // while AddTab is still being called.
    connect(&m_tabs, &QTabBar::currentChanged, [this](int) { m_logic.OnTabSelChange(); });
    // The address, then "- thank you!" right after it on the same line, both within the
    // dialog: the text decides the widths, not the template's boxes.
    auto& thanks = m_controls.Get<QLabel>(kCtlThanks);
    const int gap = fontMetrics().horizontalAdvance(' ');
    const int thanksWidth = thanks.fontMetrics().horizontalAdvance(thanks.text()) + 1;
    // Keeps the same margin on the right as the link has on the left. With a width of 400, the
    // link at 10, a gap of 4 and 81 for the thanks, 400 - 20 - 4 - 81 leaves 295 pixels for the
    // address.
    const int room = width() - 2 * m_linkLabel.x() - gap - thanksWidth;
    m_linkLabel.SetAddress(QString::fromStdString(services.downloadPage), room);
    // Must follow SetAddress, which resizes the label. right() is the last pixel inside, hence the
    // + 1: a link at 10 that is 200 wide ends at 209, and with a gap of 4 the thanks start at 214.
    thanks.setGeometry(m_linkLabel.geometry().right() + 1 + gap, m_linkLabel.y(), thanksWidth,
                       thanks.height());
    m_linkLabel.OnMouseMove([this](bool inside) { m_link.OnMouseMove(inside); });
    m_linkLabel.OnClick([this] { m_link.OnLinkClicked(); });
    // The link gets the full address, even where the label shows it shortened in the middle.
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

// Checks the text before touching the field: on an error the field keeps its old value, the
// message is shown, and the text is left focused and selected for retyping.
bool QtConfigDialog::PullInteger(QLineEdit& edit, int low, int high, int& field) {
    const std::string text = edit.text().toStdString();
    if (auto error = IntegerFieldError(text, low, high)) {
        m_messages.Show(*error, kAppName, kMbOk | kMbIconExclamation);
        edit.setFocus();
        edit.selectAll();
        return false;
    }
    // std::stoi throws on text without a number or beyond int, so it relies on the check above
    // having turned such text away.
    field = std::stoi(text);
    return true;
}

// With pull the widgets are read into the logic's fields, without it the fields are shown in the
// widgets. A failed pull is not undone: when the sensitivity is rejected, the first three checks
// and the delay are already stored, while the aspect and the size keep their old values.
bool QtConfigDialog::UpdateData(bool pull) {
    CConfigDlg& d = m_logic;
    // Just the value 1 counts as checked; 0 or 2 both show an empty box.
    auto pushCheck = [](QCheckBox& box, int value) { box.setChecked(value == 1); };
    if (!pull) {
        pushCheck(m_span, d.m_bSpanMonitors);
        pushCheck(m_random, d.m_bRandom);
        pushCheck(m_mute, d.m_bMute);
        m_delayEdit.setText(QString::number(d.m_nPasswordDelayText));
        m_sensitivityEdit.setText(QString::number(d.m_nMouseSensitivityText));
        pushCheck(m_aspect, d.m_bMaintainAspect);
        if (auto* selected = m_sizes->button(d.m_nVideoSizeNum)) {
            selected->setChecked(true);
        } else if (auto* checked = m_sizes->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted for the moment it takes to show no selection.
            m_sizes->setExclusive(false);
            checked->setChecked(false);
            m_sizes->setExclusive(true);
        }
        m_version.setText(QString::fromStdString(d.m_strVersion));
        return true;
    }
    // In exchange order; the pull stops at the first field that fails.
    d.m_bSpanMonitors = m_span.isChecked() ? 1 : 0;
    d.m_bRandom = m_random.isChecked() ? 1 : 0;
    d.m_bMute = m_mute.isChecked() ? 1 : 0;
    if (!PullInteger(m_delayEdit, kPasswordDelayMin, kPasswordDelayMax, d.m_nPasswordDelayText)) {
        return false;
    }
    if (!PullInteger(m_sensitivityEdit, kMouseSensitivityMin, kMouseSensitivityMax,
                     d.m_nMouseSensitivityText)) {
        return false;
    }
    d.m_bMaintainAspect = m_aspect.isChecked() ? 1 : 0;
    // With no radio button checked this is -1, which a later push shows as no selection again.
    d.m_nVideoSizeNum = m_sizes->checkedId();
    return true;
}

std::optional<ChosenFiles> QtConfigDialog::Choose(const std::string& initialFolder) {
    // The stored default, a single backslash, is the root folder here.
    const QString folder =
        initialFolder == "\\" ? QString("/") : QString::fromLocal8Bit(initialFolder.c_str());
    // Qt wants the patterns of one filter separated by spaces and the filters by ";;", so a
    // pattern such as "*.a;*.b" becomes "(*.a *.b)".
    const QString filters =
        QString("%1(%2);;%3(%4)")
            .arg(kMediaFilterText, QString(kMediaFilterPattern).replace(';', ' '),
                 kAllFilesFilterText, "*");
    const QStringList files = QFileDialog::getOpenFileNames(
        this, kAddFilesTitle, folder, filters, nullptr, QFileDialog::DontUseNativeDialog);
    // Cancelling gives an empty list, which the caller sees as no value rather than as an empty
    // choice.
    if (files.isEmpty())
        return std::nullopt;
    ChosenFiles chosen;
    for (const QString& file : files)
        chosen.paths.push_back(file.toLocal8Bit().toStdString());
    // The folder is taken from the first file; the list is known not to be empty here.
    chosen.folder = QFileInfo(files.front()).absolutePath().toLocal8Bit().toStdString();
    return chosen;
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
