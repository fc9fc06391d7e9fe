#include "platform/qt/DialogControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <algorithm>
#include <vector>

#include "platform/qt/DialogUnits.h"
#include "platform/qt/LinkLabel.h"
#include "platform/qt/UpDown.h"

namespace zelm {

namespace {

// A slider with the platform trackbar's keys and steps: a line is 1, a page a fifth of the
// range, Home the minimum and End the maximum whichever way the slider points.
class Trackbar : public QSlider {
  public:
    using QSlider::QSlider;

  protected:
    void sliderChange(SliderChange change) override {
        if (change == SliderRangeChange)
            setPageStep(std::max(1, (maximum() - minimum()) / 5));
        QSlider::sliderChange(change);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Home) {
            triggerAction(SliderToMinimum);
        } else if (event->key() == Qt::Key_End) {
            triggerAction(SliderToMaximum);
        } else {
            QSlider::keyPressEvent(event);
        }
    }
};

}  // namespace

namespace {

// The tab control's pane is a widget of its own here, under the strip, with this name.
constexpr char kTabPaneName[] = "ctl1035";

void WidenToText(QWidget* widget) {
    if (widget->sizeHint().width() > widget->width())
        widget->resize(widget->sizeHint().width(), widget->height());
}

Qt::ScrollBarPolicy ScrollPolicy(unsigned style, unsigned bar) {
    if (!(style & bar))
        return Qt::ScrollBarAlwaysOff;
    return style & kStyleDisableNoScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
}

QWidget* Make(QDialog& dialog, const DialogControl& control, const std::map<int, QWidget*>& made) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
        case ControlKind::kPushButton:
        case ControlKind::kDefPushButton: {
            auto* button = new QPushButton(text, &dialog);
            if (control.kind == ControlKind::kDefPushButton) {
                button->setDefault(true);
            } else {
                button->setAutoDefault(false);
            }
            return button;
        }
        case ControlKind::kGroupBox: {
            auto* frame = new QFrame(&dialog);  // the templates' group boxes have no title
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
            return frame;
        }
        case ControlKind::kListBox: {
            auto* list = new QListWidget(&dialog);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(ScrollPolicy(control.style, kStyleHScroll));
            list->setVerticalScrollBarPolicy(ScrollPolicy(control.style, kStyleVScroll));
            return list;
        }
        case ControlKind::kCheckBox:
            return new QCheckBox(text, &dialog);
        case ControlKind::kRadioButton:
            return new QRadioButton(text, &dialog);
        case ControlKind::kEdit: {
            auto* edit = new QLineEdit(&dialog);
            if (control.style & kStylePassword)
                edit->setEchoMode(QLineEdit::Password);
            return edit;
        }
        case ControlKind::kUpDown:
            return new UpDown(&dialog, &dynamic_cast<QLineEdit&>(*made.at(control.buddy)));
        case ControlKind::kTrackbar: {
            const bool vertical = control.style & kStyleVertical;
            auto* slider = new Trackbar(vertical ? Qt::Vertical : Qt::Horizontal, &dialog);
            // The minimum at the top, and the keys and the wheel move the thumb the way they
            // point: Down, Page Down and the wheel towards the user move it down.
            slider->setInvertedAppearance(vertical);
            slider->setInvertedControls(vertical);
            slider->setTickPosition(control.style & kStyleNoTicks ? QSlider::NoTicks
                                                                  : QSlider::TicksBelow);
            return slider;
        }
        case ControlKind::kStatic: {
            auto* label = new QLabel(QString(text).replace("&&", "&"), &dialog);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::kTabControl:
            return new QTabBar(&dialog);
        case ControlKind::kLinkStatic:
            return new LinkLabel(&dialog);
    }
    return nullptr;
}

}  // namespace

DialogControls::DialogControls(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    const DialogUnits units(dialog.font());
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    dialog.setFixedSize(units(0, 0, dialogTemplate.width, dialogTemplate.height).size());
    std::vector<QWidget*> panes;
    std::vector<QWidget*> placed;
    std::vector<QLabel*> wrapped;
    for (const DialogControl& control : dialogTemplate.controls) {
        const DialogRect& r = control.rect;
        const QRect place = units(r.x, r.y, r.width, r.height);
        if (control.kind == ControlKind::kTabControl) {
            // The pane lies under everything; the strip sizes itself to its tabs.
            auto* pane = new QFrame(&dialog);
            pane->setObjectName(kTabPaneName);
            pane->setGeometry(place);
            pane->setFrameStyle(QFrame::Box | QFrame::Plain);
            pane->lower();
            panes.push_back(pane);
        }
        QWidget* widget = Make(dialog, control, m_widgets);
        if (control.id != kNoControlId) {
            widget->setObjectName(QString("ctl%1").arg(control.id));
            m_widgets[control.id] = widget;
        }
        if (control.kind == ControlKind::kTabControl) {
            widget->move(place.topLeft());
        } else {
            widget->setGeometry(place);
        }
        if (GrowsToText(control)) {
            WidenToText(widget);
        } else if (control.kind == ControlKind::kStatic) {
            static_cast<QLabel*>(widget)->setWordWrap(true);
            wrapped.push_back(static_cast<QLabel*>(widget));
        }
        if (control.style & kStyleDisabled)
            widget->setEnabled(false);
        placed.push_back(widget);
    }
    placed.insert(placed.end(), panes.begin(), panes.end());
    for (QWidget* pane : panes)
        pane->lower();
    // A wrapped text that needs more lines than its box has (the desktop's font is not the
    // template's) pushes what lies below it down, and the dialog grows with it: no word is lost.
    int grown = 0;
    for (QLabel* label : wrapped) {
        const int needed = label->heightForWidth(label->width());
        if (needed <= label->height())
            continue;
        const int bottom = label->geometry().bottom();
        const int extra = needed - label->height();
        label->resize(label->width(), needed);
        for (QWidget* widget : placed) {
            if (widget != label && widget->y() > bottom)
                widget->move(widget->x(), widget->y() + extra);
        }
        grown += extra;
    }
    if (grown > 0)
        dialog.setFixedSize(dialog.width(), dialog.height() + grown);
}

}  // namespace zelm
