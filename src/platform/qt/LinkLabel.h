// The static that works as a link: pointing hand, its address as tooltip, hover tracking and
// click. What hovering and clicking do is its owner's.
#pragma once

#include <QLabel>
#include <functional>

namespace zelm {

class LinkLabel : public QLabel {
  public:
    explicit LinkLabel(QWidget* parent);

    // Shows the address in at most room pixels, and takes the width it needs.
    void SetAddress(const QString& address, int room);
    // inside: whether the pointer is over the link.
    void OnMouseMove(std::function<void(bool inside)> moved) { m_moved = std::move(moved); }
    void OnClick(std::function<void()> clicked) { m_clicked = std::move(clicked); }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void(bool)> m_moved;
    std::function<void()> m_clicked;
};

}  // namespace zelm
