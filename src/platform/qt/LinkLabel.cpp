#include "platform/qt/LinkLabel.h"

#include <QMouseEvent>

namespace zelm {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::SetAddress(const QString& address) {
    setText(address);
    setToolTip(address);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    if (m_moved)
        m_moved(rect().contains(event->position().toPoint()));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_clicked) {
        m_clicked();
    }
}

}  // namespace zelm
