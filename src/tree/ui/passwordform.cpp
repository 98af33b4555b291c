/*
 * Asks for one password in a modal window and hands back the text as typed, without checking it.
 * The constructor builds the widgets once; each ask() fills them through FormShow, runs the
 * dialog, reads the box and empties it. FormShow sets the widths first, then the size, then the
 * position, because each step uses the one before.
 */
#include "tree/ui/passwordform.h"

#include "core/ui/firstfield.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kp {

TPasswordForm::TPasswordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(QStringLiteral("Enter password"));
    setModal(true);

    m_itemLabel = new QLabel(this);
    m_itemLabel->setObjectName(QStringLiteral("ItemLabel"));
    m_itemLabel->setTextFormat(Qt::PlainText);
    QFont bold = m_itemLabel->font();
    bold.setBold(true);
    m_itemLabel->setFont(bold);
    auto *label = new QLabel(QStringLiteral("Password"), this);
    label->setObjectName(QStringLiteral("PasswordLabel"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setMinimumWidth(220);
    label->setBuddy(m_passwordEdit);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Without autoDefault, Cancel does not take over as the default button when it gets the focus.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_itemLabel);
    all->addWidget(label);
    all->addWidget(m_passwordEdit);
    all->addLayout(buttons);
    // The window follows the layout's size hint, so a wider password box set in FormShow widens
    // the whole window.
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void TPasswordForm::FormShow(const QString &item)
{
    // A long title is cut in the middle; the whole of it shows as the label's tip.
    const QFontMetrics fm(m_itemLabel->font());
    m_itemLabel->setText(fm.elidedText(item, Qt::ElideMiddle, fm.averageCharWidth() * 48));
    m_itemLabel->setToolTip(item);
    m_itemLabel->setVisible(!item.isEmpty());
    // The caption fits beside the window manager's icon and buttons.
    const int caption = QFontMetrics(QGuiApplication::font()).horizontalAdvance(windowTitle()) + 140;
    // A caption text of 100 pixels gives 100 + 140 = 240, which wins over 220; one of 60 gives
    // 200, so 220 stays.
    m_passwordEdit->setMinimumWidth(qMax(220, caption));
    m_passwordEdit->clear();
    focusFirstField(m_passwordEdit);
    adjustSize();
    // Comes after adjustSize because rect() must already have the final size; the primary screen
    // is the fallback when the form has none.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QString TPasswordForm::ask(const QString &item)
{
    FormShow(item);
    exec();
    const QString typed = m_passwordEdit->text();
    m_passwordEdit->clear(); // the typed text does not linger in the hidden window
    return typed;
}

} // namespace kp
