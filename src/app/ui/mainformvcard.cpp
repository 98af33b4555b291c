// The main window's vCard commands: import a file's cards as contacts, export every contact or
// the selected one. The work is contacts/vcardexchange.h's; here they are offered, the file is
// chosen, the reading shows its progress, and the outcome is told.
#include "app/ui/mainform.h"

#include "contacts/vcardexchange.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "tree/pages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>

namespace kp {

void TMainForm::buildVcardCommands()
{
    const auto make = [this](QAction *&a, const char *name, const QString &caption) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        a->setStatusTip(caption);
        // Without an open database (or a selected contact) they do nothing; the menu greys
        // them out as it opens.
        a->setEnabled(true);
    };
    make(ImportVcardAction, "ImportVcardAction", QStringLiteral("Import Contacts from vCard File"));
    make(ExportVcardAction, "ExportVcardAction", QStringLiteral("Export All Contacts to vCard File"));
    make(ExportContactVcardAction, "ExportContactVcardAction", QStringLiteral("Export Selected Contact to vCard File"));
    if (auto *contacts = ImportMenu->findChild<QMenu *>(QStringLiteral("ImportContactsMenu")))
        contacts->addAction(ImportVcardAction);
    ExportMenu->addAction(ExportVcardAction);
    ExportMenu->addAction(ExportContactVcardAction);
    connectGuarded(ImportVcardAction, &QAction::triggered, this, [this] { importVcardFile(); });
    connectGuarded(ExportVcardAction, &QAction::triggered, this, [this] { exportVcardFile(false); });
    connectGuarded(ExportContactVcardAction, &QAction::triggered, this, [this] { exportVcardFile(true); });
    // After the favorites commands: the Export menu holds these too.
    connect(FileMenu, &QMenu::aboutToShow, this, &TMainForm::offerVcardActions);
}

void TMainForm::offerVcardActions()
{
    const bool open = m_session && m_session->DatabaseOpen();
    const TreeNode *node = m_workspace ? m_workspace->state().tree().current() : nullptr;
    const bool contact = open && node && node->record && node->record->Mode == mode::Contact
        && !m_workspace->isInBin(node);
    ImportVcardAction->setEnabled(open);
    ExportVcardAction->setEnabled(open);
    ExportContactVcardAction->setEnabled(contact);
    ExportMenu->menuAction()->setVisible(true);
    ExportSeparator->setVisible(true);
}

void TMainForm::importVcardFile()
{
    if (!m_session || !m_session->DatabaseOpen())
        return;
    const QString file = Prompts::current().openFileName(ImportVcardAction->text().remove(QLatin1Char('&')), QString(),
                                                         m_texts.text(QStringLiteral("VcardFilterString")));
    if (file.isEmpty())
        return;
    // What the page shows is stored before the tree grows.
    m_workspace->storePage();
    // The contacts go into the selected folder, else to the top of the tree.
    int parent = RootID;
    if (const TreeNode *node = m_workspace->state().tree().current();
        node && node->record && node->record->isFolder() && !m_workspace->isInBin(node))
        parent = node->record->ID;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // A large file shows how far the reading is; the dialog cannot stop it.
    QProgressDialog progress(m_texts.text(QStringLiteral("VcardReadingString")), QString(), 0, 100, this);
    progress.setObjectName(QStringLiteral("VcardProgressDialog"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    const contacts::VcardResult result = contacts::importVcard(*m_workspace, file, parent, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
    });
    progress.close();
    if (!result.ok()) {
        Prompts::current().message(m_texts.error(), result.error, MessageIcon::Error, Ok);
        return;
    }
    QString summary = m_texts.text(QStringLiteral("VcardImportedString")).arg(result.contacts).arg(result.unplaced);
    if (result.shortened > 0)
        summary += m_texts.text(QStringLiteral("VcardShortenedString")).arg(result.shortened);
    Prompts::current().message(m_texts.information(), summary, MessageIcon::Information, Ok);
}

void TMainForm::exportVcardFile(bool selectedOnly)
{
    if (!m_session || !m_session->DatabaseOpen())
        return;
    std::optional<int> id;
    QString name = m_workspace->state().rootNode() && m_workspace->state().rootNode()->record
        ? m_workspace->state().rootNode()->record->Title
        : QString();
    if (selectedOnly) {
        const TreeNode *node = m_workspace->state().tree().current();
        if (!node || !node->record || node->record->Mode != mode::Contact)
            return;
        id = node->record->ID;
        name = node->record->Title;
    }
    QAction *command = selectedOnly ? ExportContactVcardAction : ExportVcardAction;
    QString fileName = name.trimmed();
    fileName.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    if (fileName.isEmpty())
        fileName = QStringLiteral("contacts");
    const QString file = Prompts::current().saveFileName(command->text().remove(QLatin1Char('&')),
                                                         QDir::home().filePath(fileName + QStringLiteral(".vcf")),
                                                         m_texts.text(QStringLiteral("VcardFilterString")));
    if (file.isEmpty())
        return;
    // What the page shows is what is written.
    m_workspace->storePage();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const contacts::VcardResult result = contacts::exportVcard(*m_workspace, file, id);
    if (!result.ok()) {
        Prompts::current().message(m_texts.error(), result.error, MessageIcon::Error, Ok);
        return;
    }
    QString summary = m_texts.text(QStringLiteral("VcardExportedString")).arg(result.contacts);
    if (result.protectedLeftOut > 0)
        summary += m_texts.text(QStringLiteral("VcardProtectedString")).arg(result.protectedLeftOut);
    Prompts::current().message(m_texts.information(), summary, MessageIcon::Information, Ok);
}

} // namespace kp
