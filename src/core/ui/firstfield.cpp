#include "core/ui/firstfield.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QWidget>

namespace kp {

void focusFirstField(QWidget *field)
{
    if (!field)
        return;
    // Also before the window shows: the window gives the focus to it once it is active.
    field->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
}

} // namespace kp
