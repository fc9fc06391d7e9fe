#include "platform/qt/UpDown.h"

#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>

namespace zelm {

UpDown::UpDown(QWidget* parent, QLineEdit* buddy) : QWidget(parent), m_buddy(buddy) {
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

void UpDown::SetRange(int low, int high) {
    m_low = low;
    m_high = high;
    SetPosition(m_position);
}

void UpDown::SetPosition(int position) {
    m_position = std::clamp(position, m_low, m_high);
    m_buddy->setText(QString::number(m_position));
}

void UpDown::resizeEvent(QResizeEvent*) {
    m_up->setGeometry(0, 0, width(), height() / 2);
    m_down->setGeometry(0, height() / 2, width(), height() - height() / 2);
}

bool UpDown::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up)
            return Step(1), true;
        if (key == Qt::Key_Down)
            return Step(-1), true;
    }
    return false;
}

void UpDown::Step(int delta) {
    // A number typed into the buddy is where the step starts from, as with the platform's
    // buddy up-down; text that is no number leaves the last position.
    bool number = false;
    const int typed = m_buddy->text().trimmed().toInt(&number);
    if (number)
        m_position = std::clamp(typed, m_low, m_high);
    const int next = std::clamp(m_position + delta, m_low, m_high);
    if (next == m_position)
        return;
    SetPosition(next);
    if (m_moved)
        m_moved(m_position);
}

}  // namespace zelm
