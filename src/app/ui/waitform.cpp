/*
 * Builds a small frameless, application-modal notice and gets it onto the screen without help from
 * the event loop. The constructor lays out a picture and a label in a white panel. showNow then
 * picks a screen, centres the fixed-size window on it and paints synchronously, so the caller can
 * block the thread straight afterwards.
 */
#include "app/ui/waitform.h"

#include "tree/ui/images.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace kp {

TWaitForm::TWaitForm(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("WaitForm"));
    setWindowTitle(QStringLiteral("Please wait..."));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(292, 86);
    // A white panel with a framed bevel; the picture on the left, the text beside it.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image"));
    picture->setPixmap(images::appIcon().pixmap(64, 64));
    picture->setFixedSize(64, 64);
    WaitLabel = new QLabel(QStringLiteral("Please wait..."), panel);
    WaitLabel->setObjectName(QStringLiteral("WaitLabel"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(16);
    font.setBold(true);
    WaitLabel->setFont(font);
    WaitLabel->setWordWrap(true); // a longer translation takes two lines of the fixed window
    QPalette blue = WaitLabel->palette();
    blue.setColor(QPalette::WindowText, QColor(117, 163, 255));
    WaitLabel->setPalette(blue);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(11, 11, 11, 11);
    row->addWidget(picture);
    row->addSpacing(8);
    row->addWidget(WaitLabel, 1);
    auto *all = new QHBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(panel);
}

void TWaitForm::showNow(QWidget *under)
{
    const QScreen *screen = under && under->screen() ? under->screen() : QGuiApplication::primaryScreen();
    // rect().center() is (145, 42) for 292 by 86, so a free area of 1920 by 1080 at the origin,
    // centred at (959, 539), puts the top left corner at (814, 497).
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // repaint() paints before it returns, where update() would only queue an event for the loop.
    if (under)
        under->repaint();
    repaint();
}

} // namespace kp
