/*
 * Builds the About dialog in code and fills its labels. The constructor lays out the picture, the
 * three labels and the button but leaves the labels empty; setTexts fills them and can be called
 * again when the texts change. versionLine reads the label back, so it is empty until setTexts has
 * run.
 */
#include "app/ui/aboutform.h"

#include "core/interfacetexts.h"
#include "core/version.h"
#include "tree/ui/images.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(images::appIcon().pixmap(64, 64));
    m_productLabel = new QLabel(this);
    m_productLabel->setObjectName(QStringLiteral("ProductName"));
    QFont big = m_productLabel->font();
    // Scaled from the label's own font, so a 10 point font becomes 16 point.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_productLabel->setFont(big);
    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("Version"));
    m_copyrightLabel = new QLabel(this);
    m_copyrightLabel->setObjectName(QStringLiteral("Copyright"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_productLabel);
    texts->addWidget(m_versionLabel);
    texts->addWidget(m_copyrightLabel);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    // Given the dialog as its parent, this layout becomes the dialog's own; the ones made without
    // a parent are taken over by addLayout.
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    // The size follows the layout's hint, so the dialog fits itself again when setTexts changes a
    // label.
    all->setSizeConstraint(QLayout::SetFixedSize); // fixed-size dialog
}

void TAboutForm::setTexts(const VersionTexts &version, const InterfaceTexts &texts)
{
    m_productLabel->setText(version.productName);
    // With the interface texts "Version" and "Build", version 2.1 and build 30 give "Version 2.1
    // (Build 30)".
    m_versionLabel->setText(texts.text(QStringLiteral("VersionString")) + QLatin1Char(' ')
                            + version.version + QStringLiteral(" (")
                            + texts.text(QStringLiteral("BuildString")) + QLatin1Char(' ')
                            + version.build + QLatin1Char(')'));
    m_copyrightLabel->setText(version.legalNotice);
}

QString TAboutForm::versionLine() const { return m_versionLabel->text(); }

} // namespace kp
