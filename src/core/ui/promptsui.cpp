/*
 * Turns prompt calls into modal Qt dialogs and their results back into plain values. The message,
 * password and file dialogs take the window active at the time of the call as parent, so they lie
 * over the window in use and stand alone when none is active. The calls share no state.
 */
#include "core/ui/promptsui.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kp {

MessageButton PromptsUi::message(const QString &caption, const QString &text, MessageIcon icon,
                                 unsigned buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
    }
    // The button flags are separate bits and add up: Yes | No | Cancel gives three buttons.
    QMessageBox::StandardButtons standard;
    if (buttons & Ok) standard |= QMessageBox::Ok;
    if (buttons & Cancel) standard |= QMessageBox::Cancel;
    if (buttons & Yes) standard |= QMessageBox::Yes;
    if (buttons & No) standard |= QMessageBox::No;
    // With none of the four bits set the box still gets an Ok button, so it can be answered.
    box.setStandardButtons(standard ? standard : QMessageBox::StandardButtons(QMessageBox::Ok));
    // Escape or the close box counts as Cancel when that button is there, and as No in a Yes/No
    // box.
    switch (box.exec()) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default: return Ok;
    }
}

// The callback shows the dialog itself; its result is passed on unchanged and the object name is
// ignored.
bool PromptsUi::runDialog(const QString &, const std::function<bool()> &show) { return show(); }

QString PromptsUi::password()
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PasswordForm"));
    dialog.setWindowTitle(QStringLiteral("Enter password"));
    dialog.setLabelText(QStringLiteral("Password"));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.exec();
    return dialog.textValue();
}

QString PromptsUi::openFileName(const QString &caption, const QString &fileName,
                                const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, fileName, filter);
}

QString PromptsUi::saveFileName(const QString &caption, const QString &fileName,
                                const QString &filter)
{
    // Replacing an existing file is the caller's decision.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, fileName, filter,
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

} // namespace kp
