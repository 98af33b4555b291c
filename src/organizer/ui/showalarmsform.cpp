/*
 * Builds the notice window and fills it with one appointment. The constructor creates and places
 * every widget, so setAppointment can be called at once afterwards and again later, each call
 * replacing the time, date and text shown. The clock picture is painted in code at the screen's
 * resolution.
 */
#include "organizer/ui/showalarmsform.h"

#include "organizer/alarms.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace kp {
namespace {

// Size is in logical pixels: the pixmap holds size times the device pixel ratio, so painting uses
// logical coordinates and stays sharp on a scaled screen.
QPixmap drawClock(int size)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    // Inset by 3 so the 3-wide outline is not cut at the pixmap's edge; a size of 70 gives a
    // radius of 32.
    const double r = size / 2.0 - 3;
    p.setPen(QPen(QColor(40, 70, 140), 3));
    p.setBrush(QColor(245, 248, 255));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    for (int h = 0; h < 12; ++h) {
        // The angle runs clockwise from the top, and the cosine is negated because y grows
        // downwards: h = 3 gives (1, 0), the mark on the right.
        const double a = h * M_PI / 6;
        p.drawLine(c + QPointF(std::sin(a), -std::cos(a)) * (r - 6), c + QPointF(std::sin(a), -std::cos(a)) * (r - 2));
    }
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(0, -(r - 14)));           // 12 o'clock
    p.drawLine(c, c + QPointF(r - 18, 0).toPoint());   // 3 o'clock
    p.setPen(QPen(QColor(200, 30, 30), 1.5, Qt::SolidLine, Qt::RoundCap));
    // The factors 0.5 and 0.866 are the sine and cosine of 30 degrees, so this hand points down
    // and to the left, at 7 o'clock.
    p.drawLine(c, c + QPointF(-(r - 10) * 0.5, (r - 10) * 0.866));
    return pm;
}

} // namespace

TShowAlarmsForm::TShowAlarmsForm(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ShowAlarmsForm"));
    setWindowTitle(QStringLiteral("Appointment"));
    // Closing destroys the object, so a caller must not use a plain pointer to it after the user
    // may have pressed OK.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(412, 223);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    panel->setPalette(white);

    auto *clock = new QLabel(panel);
    clock->setObjectName(QStringLiteral("ClockImage"));
    clock->setFixedSize(70, 70);
    clock->setPixmap(drawClock(70));

    QFont bold = font();
    bold.setBold(true);
    TimeLabel = new QLabel(panel);
    TimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    TimeLabel->setFont(bold);
    DateLabel = new QLabel(panel);
    DateLabel->setObjectName(QStringLiteral("DateLabel"));
    DateLabel->setFont(bold);

    Memo = new QPlainTextEdit(panel);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setPalette(white);

    auto *labels = new QVBoxLayout;
    labels->addWidget(clock, 0, Qt::AlignHCenter);
    labels->addWidget(TimeLabel, 0, Qt::AlignHCenter);
    labels->addWidget(DateLabel, 0, Qt::AlignHCenter);
    labels->addStretch();
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addLayout(labels);
    panelLayout->addWidget(Memo, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);
    OKButton->setFocus(); // a notice is read and dismissed: Enter or Space closes it

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(panel, 1);
    layout->addWidget(OKButton, 0, Qt::AlignRight);

    // Needs the fixed size set above: in an available area of 1920 x 1040 at the origin the window
    // goes to (959 - 205, 519 - 111) = (754, 408).
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TShowAlarmsForm::setAppointment(const QDateTime &start, const QString &text)
{
    // Set as plain text, so anything that looks like markup in an appointment appears literally.
    Memo->setPlainText(organizer::textFromNotes(text));
    DateLabel->setText(QLocale().toString(start.date(), QLocale::ShortFormat));
    TimeLabel->setText(organizer::timeText(start.time()));
}

} // namespace kp
