/*
 * Shows the progress of an import in a small window that the import itself drives. start sets the
 * label, puts the bar at 0 and shows the window; setPercent then moves the bar.
 */
#include "app/ui/importform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kp {

// CustomizeWindowHint turns the default decorations off, so the window gets a title and a system
// menu but no close button hint.
TImportForm::TImportForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("ImportForm"));
    setWindowTitle(QStringLiteral("Import"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    ImportLabel = new QLabel(QStringLiteral("Import from TreePad file..."), this);
    ImportLabel->setObjectName(QStringLiteral("ImportLabel"));
    ImportProgressBar = new QProgressBar(this);
    ImportProgressBar->setObjectName(QStringLiteral("ImportProgressBar"));
    ImportProgressBar->setRange(0, 100);
    ImportProgressBar->setValue(0);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setEnabled(false);
    layout->addWidget(ImportLabel);
    layout->addWidget(ImportProgressBar);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    setMinimumWidth(320);
}

void TImportForm::start(const QString &label)
{
    ImportLabel->setText(label);
    ImportProgressBar->setValue(0);
    // Fitted to the new label before the move, which is worked out from the window's size.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Draws directly, without waiting for the event loop.
    repaint();
}

void TImportForm::setPercent(int percent)
{
    // Repeated calls with the same percentage cost no repaint.
    if (percent == ImportProgressBar->value())
        return;
    ImportProgressBar->setValue(percent);
    repaint();
}

} // namespace kp
