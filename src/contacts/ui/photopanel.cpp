/*
 * Builds a white framed panel with a picture label inside, and hands the label back through the
 * reference.
 */
#include "contacts/ui/photopanel.h"

#include <QFrame>
#include <QLabel>

namespace kp::contacts {

QFrame *makePhotoPanel(QWidget *parent, QLabel *&image)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("PhotoPanel"));
    panel->setFrameShape(QFrame::Box);
    // Without this the frame would not fill itself with the white set below.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    image = new QLabel(panel);
    image->setObjectName(QStringLiteral("PhotoImage"));
    image->setScaledContents(true);
    return panel;
}

} // namespace kp::contacts
