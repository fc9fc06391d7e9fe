// An up-down control: a pair of arrows that moves a number within its range and writes it into
// its buddy edit. The arrow keys in the buddy move it too.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

namespace zelm {

class UpDown : public QWidget {
  public:
    UpDown(QWidget* parent, QLineEdit* buddy);

    void SetRange(int low, int high);
    void SetPosition(int position);
    // Called with the new position after each step the user makes.
    void OnMoved(std::function<void(int)> moved) { m_moved = std::move(moved); }

  protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject*, QEvent* event) override;

  private:
    void Step(int delta);

    QLineEdit* m_buddy;
    std::function<void(int)> m_moved;
    QWidget* m_up = nullptr;
    QWidget* m_down = nullptr;
    int m_low = 0, m_high = 100, m_position = 0;
};

}  // namespace zelm
