// Dialog units, the measure of dialog templates: a quarter of the dialog font's average
// character width across, an eighth of its height down.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace zelm {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        m_baseX =
            (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                 26 +
             1) /
            2;
        m_baseY = metrics.height();
    }
    QRect operator()(int x, int y, int w, int h) const {
        return QRect(x * m_baseX / 4, y * m_baseY / 8, w * m_baseX / 4, h * m_baseY / 8);
    }

  private:
    int m_baseX;
    int m_baseY;
};

}  // namespace zelm
