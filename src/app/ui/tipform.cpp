/*
 * Draws the tip dialog and steps through the tips. Showing the window runs showEvent, which calls
 * FormShow to set the open flag, load the check box and show a tip; the button for another tip
 * goes to the same showNextTip. The tip number lives in the program's settings, not in the dialog,
 * so the sequence carries on from one showing to the next. Hiding clears the flag, whichever way
 * the dialog closes.
 */
#include "app/ui/tipform.h"

#include "app/tips.h"
#include "core/programservices.h"
#include "core/paths.h"
#include "core/ui/firstfield.h"
#include "core/ui/guard.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QShowEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kp {
namespace {

constexpr int ImageWidth = 160;
constexpr int ImageHeight = 130;

// A light bulb in the picture's lower right, drawn rather than shipped as a file.
QPixmap bulbPicture()
{
    QPixmap pixmap(ImageWidth, ImageHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(112, 52);
    // Rays.
    p.setPen(QPen(QColor(0xFF, 0xC8, 0x3C), 3, Qt::SolidLine, Qt::RoundCap));
    // Seven rays fan over the top at 30 to 150 degrees, anticlockwise from three o'clock. Each
    // begins as a 44-pixel line from the centre; moving its start to 0.78 of that leaves the part
    // from about 34 to 44 pixels out, clear of the glass with its radius of 26. The angle is set
    // first because setAngle turns the line about its start point.
    for (int i = 0; i < 7; ++i) {
        QLineF ray(centre, centre + QPointF(0, -44));
        ray.setAngle(30 + i * 20);
        ray.setP1(ray.pointAt(0.78));
        p.drawLine(ray);
    }
    // Glass.
    QRadialGradient glow(centre - QPointF(8, 8), 34);
    glow.setColorAt(0, QColor(0xFF, 0xFF, 0xE0));
    glow.setColorAt(0.6, QColor(0xFF, 0xE8, 0x6E));
    glow.setColorAt(1, QColor(0xF2, 0xB8, 0x1E));
    QPainterPath glass;
    glass.addEllipse(centre, 26, 26);
    QPainterPath neck;
    neck.addRoundedRect(QRectF(centre.x() - 12, centre.y() + 10, 24, 26), 6, 6);
    p.setPen(QPen(QColor(0xB0, 0x80, 0x10), 1.5));
    p.setBrush(glow);
    p.drawPath(glass.united(neck));
    // Base.
    p.setBrush(QColor(0x9A, 0xA0, 0xA8));
    p.setPen(QPen(QColor(0x5E, 0x64, 0x6C), 1));
    // The bands start at y 88, 95 and 102, the first exactly where the neck ends (52 + 10 + 26 =
    // 88).
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(centre.x() - 12, centre.y() + 36 + i * 7, 24, 6), 2, 2);
    p.setBrush(QColor(0x5E, 0x64, 0x6C));
    p.drawEllipse(QPointF(centre.x(), centre.y() + 58), 5, 3);
    return pixmap;
}

} // namespace

TTipForm::TTipForm(ProgramServices &program, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                             | Qt::WindowCloseButtonHint)
    , m_main(program)
{
    setObjectName(QStringLiteral("TipForm"));
    setWindowTitle(QStringLiteral("Tip of the Day"));
    setModal(true);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setAutoFillBackground(true);
    QPalette white = Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel->setPalette(white);
    Panel->setFixedSize(440, 230);

    WebBrowser = new QTextBrowser(Panel);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // No frame, scroll bars only when the tip does not fit.
    WebBrowser->setFrameShape(QFrame::NoFrame);
    WebBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    WebBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    WebBrowser->setOpenExternalLinks(true);
    // Transparent over the white panel, so the picture's empty left part may lie beneath it.
    WebBrowser->viewport()->setAutoFillBackground(false);
    WebBrowser->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));

    TipImage = new QLabel(Panel);
    TipImage->setObjectName(QStringLiteral("TipImage"));
    TipImage->setFixedSize(ImageWidth, ImageHeight);
    TipImage->setPixmap(bulbPicture());
    // Made after the browser, the label would lie above it; lowered, it leaves the text and clicks
    // on links on top.
    TipImage->lower();

    ShowTipsOnStartupCheckBox = new QCheckBox(QStringLiteral("Show Tips on Start-up"), this);
    ShowTipsOnStartupCheckBox->setObjectName(QStringLiteral("ShowTipsOnStartupCheckBox"));
    NextTipButton = new QPushButton(QStringLiteral("Next Tip"), this);
    NextTipButton->setObjectName(QStringLiteral("NextTipButton"));
    // Push buttons in a dialog are auto-default unless told otherwise and take Enter while
    // focused; this way Enter still means OK.
    NextTipButton->setAutoDefault(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ShowTipsOnStartupCheckBox);
    buttons->addStretch();
    buttons->addWidget(NextTipButton);
    buttons->addWidget(OKButton);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Panel);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize); // a dialog border: not resizable

    connect(NextTipButton, &QPushButton::clicked, this, &TTipForm::showNextTip);
    connectGuarded(OKButton, &QPushButton::clicked, this, &TTipForm::OKButtonClick); // writes the settings file
    placePicture();
}

void TTipForm::placePicture()
{
    // With the panel at 440 by 230 the picture sits at (280, 100), and the browser spans x 14 to
    // 356, just short of the picture's right half at 360.
    TipImage->move(Panel->width() - ImageWidth, Panel->height() - ImageHeight);
    // The tip takes the panel but for a margin and the bulb's column on the right (the bulb
    // is drawn in the right half of the picture).
    WebBrowser->setGeometry(14, 14, Panel->width() - 14 - ImageWidth / 2 - 4, Panel->height() - 28);
}

void TTipForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placePicture();
}

void TTipForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window; going
    // on would use up another tip.
    if (event->spontaneous())
        return;
    FormShow();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // No field to type into: Enter or Space on OK closes the tip.
    focusFirstField(OKButton);
}

void TTipForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        m_open = false; // closed in any way (minimising the owner does not count)
}

void TTipForm::FormShow()
{
    m_open = true;
    placePicture();
    ShowTipsOnStartupCheckBox->setChecked(m_main.settings().showTipsOnStartup);
    showNextTip();
}

void TTipForm::showNextTip()
{
    // The number is read before storeTipShown moves it on, so the next call picks the following
    // tip.
    const Tip tip = tipFor(tipsFileFor(paths::dataFolder(), m_main.languageInUse()), m_main.settings().tipNumber);
    m_tip = tip.text;
    WebBrowser->setHtml(tipPage(tip.text));
    storeTipShown(tip, m_main.settings(), m_main.ini());
}

void TTipForm::OKButtonClick()
{
    // Only OK stores the check box; after any other close, FormShow loads the setting afresh.
    // accept() comes last, so an exception from the store would leave the dialog open.
    storeShowTipsOnStartup(ShowTipsOnStartupCheckBox->isChecked(), m_main.settings(), m_main.ini());
    accept();
}

} // namespace kp
