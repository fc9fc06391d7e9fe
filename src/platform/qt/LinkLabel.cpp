#include "platform/qt/LinkLabel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>

namespace zelm {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);  // on the same line as the statics beside it
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::SetAddress(const QString& address, int room) {
    // Whole where it fits, else shortened in the middle; the tooltip always has all of it.
    const QFontMetrics metrics(font());
    const QString shown = metrics.horizontalAdvance(address) <= room
                              ? address
                              : metrics.elidedText(address, Qt::ElideMiddle, room);
    setText(shown);
    setToolTip(address);
    resize(std::min(room, metrics.horizontalAdvance(shown) + 1), height());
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
