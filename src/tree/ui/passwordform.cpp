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
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(label);
    all->addWidget(m_passwordEdit);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize);
}

void TPasswordForm::FormShow()
{
    m_passwordEdit->clear();
    focusFirstField(m_passwordEdit);
    adjustSize();
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QString TPasswordForm::ask()
{
    FormShow();
    exec();
    const QString typed = m_passwordEdit->text();
    m_passwordEdit->clear(); // the typed text does not linger in the hidden window
    return typed;
}

} // namespace kp
