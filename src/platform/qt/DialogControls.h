// A dialog template's controls as Qt widgets: made in template order (which is the keyboard
// order) at their places converted from dialog units, with the texts and styles of the table,
// on a dialog given the template's caption and size. Behaviour is the dialog's to hook up.
#pragma once

#include <QDialog>
#include <map>

#include "config/DialogTemplate.h"

namespace zelm {

class DialogControls {
  public:
    DialogControls(QDialog& dialog, const DialogTemplate& dialogTemplate);

    // The widget of the control with this id; its type follows the control's kind:
    //   push buttons QPushButton, group box QFrame, list box QListWidget, check box QCheckBox,
    //   radio button QRadioButton, edit QLineEdit, up-down UpDown, trackbar QSlider,
    //   static QLabel, tab control QTabBar (the strip; its pane is a frame of its own),
    //   link static LinkLabel.
    QWidget* Widget(int id) const { return m_widgets.at(id); }
    template <typename W>
    W& Get(int id) const {
        return dynamic_cast<W&>(*Widget(id));
    }

  private:
    std::map<int, QWidget*> m_widgets;
};

}  // namespace zelm
