#include "contacts/ui/photoform.h"

#include "contacts/photo.h"
#include "contacts/ui/photopanel.h"
#include "core/ui/guard.h"

#include <QAction>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

namespace kp {

namespace {
constexpr int ToolbarHeight = 28;
constexpr int ButtonHeight = 25;
// The window's height beyond the panel: toolbar, the row of the OK button and the caption.
constexpr int ExtraHeight = 99;
} // namespace

TPhotoForm::TPhotoForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PhotoForm"));
    setWindowTitle(QStringLiteral("Photo"));
    setModal(true);

    PhotoToolbar = new QToolBar(this);
    PhotoToolbar->setObjectName(QStringLiteral("PhotoToolbar"));
    PhotoToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    OpenPhotoAction = new QAction(QStringLiteral("&Open photo"), this);
    OpenPhotoAction->setObjectName(QStringLiteral("OpenPhotoAction"));
    OpenPhotoAction->setToolTip(QStringLiteral("Open photo"));
    ClearPhotoAction = new QAction(QStringLiteral("&Clear photo"), this);
    ClearPhotoAction->setObjectName(QStringLiteral("ClearPhotoAction"));
    ClearPhotoAction->setToolTip(QStringLiteral("Clear photo"));
    PhotoToolbar->addAction(OpenPhotoAction);
    PhotoToolbar->addAction(ClearPhotoAction);
    // Tab reaches the two commands as well as OK (toolbar buttons take no focus by themselves).
    for (QAction *a : {OpenPhotoAction, ClearPhotoAction}) {
        // A tool button takes no mnemonic of its own: Alt and the underlined letter are the
        // action's shortcut, also after a language gives it another caption.
        const auto follow = [a] {
            if (const QKeySequence key = QKeySequence::mnemonic(a->text()); a->shortcut() != key)
                a->setShortcut(key);
        };
        follow();
        connect(a, &QAction::changed, this, follow);
        QWidget *button = PhotoToolbar->widgetForAction(a);
        button->setObjectName(a->objectName().replace(QLatin1String("Action"), QLatin1String("Button")));
        button->setFocusPolicy(Qt::TabFocus);
    }
    connectGuarded(OpenPhotoAction, &QAction::triggered, this, &TPhotoForm::OpenPhotoActionExecute);
    connectGuarded(ClearPhotoAction, &QAction::triggered, this, &TPhotoForm::ClearPhotoActionExecute);

    PhotoPanel = contacts::makePhotoPanel(this, PhotoImage); // the picture follows the panel's size

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connectGuarded(OKButton, &QPushButton::clicked, this, &TPhotoForm::OKButtonClick);
}

QSize TPhotoForm::screenSize() const
{
    const QScreen *s = screen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

QSize TPhotoForm::frameExtra() const
{
    const QSize extra = frameGeometry().size() - size();
    return extra.isValid() ? extra : QSize(0, 0);
}

QSize TPhotoForm::panelSize() const { return m_panel; }

void TPhotoForm::showPicture(const QImage &picture)
{
    m_picture = picture;
    if (picture.isNull())
        PhotoImage->clear();
    else
        PhotoImage->setPixmap(QPixmap::fromImage(picture));
}

void TPhotoForm::centreOnScreen(QSize screen)
{
    const QSize outer = size() + frameExtra();
    move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

void TPhotoForm::FormShow(const QImage &picture, QSize screen)
{
    if (!screen.isValid())
        screen = screenSize();
    m_panel = contacts::viewerPanelSize(picture.size(), screen);
    // The client is as wide as the panel, unless the window cannot be that narrow.
    const int narrowest = qMax(PhotoToolbar->sizeHint().width(), OKButton->sizeHint().width() + 16);
    const int clientWidth = qMax(m_panel.width(), narrowest);
    const int clientHeight = m_panel.height() + ExtraHeight - frameExtra().height();
    setFixedSize(clientWidth, qMax(clientHeight, m_panel.height() + ToolbarHeight + ButtonHeight + 16));
    if (clientWidth - m_panel.width() > 5)
        m_panel.setWidth(m_panel.width() + 10);
    centreOnScreen(screen);
    showPicture(picture);
    placeControls();
    OKButton->setFocus(); // it opens on OK, also after a photo was opened from it
}

void TPhotoForm::OpenPhotoActionExecute()
{
    if (!openPhoto)
        return;
    const std::optional<QImage> opened = openPhoto();
    if (!opened)
        return;
    // Sized as on showing, so a picture larger than the screen still fits it.
    FormShow(*opened);
}

void TPhotoForm::ClearPhotoActionExecute() { showPicture(QImage()); }

void TPhotoForm::OKButtonClick()
{
    // An empty picture means "Clear photo" was used: the stored photo goes now.
    if (m_picture.isNull() && deletePhoto)
        deletePhoto();
    accept();
}

void TPhotoForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void TPhotoForm::placeControls()
{
    PhotoToolbar->setGeometry(0, 0, width(), ToolbarHeight);
    const QSize panel = m_panel.isValid() ? m_panel : QSize(width(), height() - ToolbarHeight - ButtonHeight - 16);
    PhotoPanel->setGeometry((width() - panel.width()) / 2, ToolbarHeight, panel.width(), panel.height());
    PhotoImage->setGeometry(1, 1, qMax(0, panel.width() - 2), qMax(0, panel.height() - 2));
    const QSize button = OKButton->sizeHint().expandedTo(QSize(75, ButtonHeight));
    OKButton->setGeometry((width() - button.width()) / 2, height() - button.height() - 8, button.width(),
                          button.height());
}

} // namespace kp
