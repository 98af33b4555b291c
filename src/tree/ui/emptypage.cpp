#include "tree/ui/emptypage.h"

namespace kp {

EmptyPage::EmptyPage(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    setAutoFillBackground(true); // covers the list beneath it
    hide();
}

} // namespace kp
