// The main window's backup commands: the open database into a zip archive, and a backup archive
// into a new database that becomes the active one. The work is storage/backup.h's; here the
// names are asked for, the database is put away and opened again, and the outcome is told.
#include "app/ui/mainform.h"

#include "app/ui/databasemanagerform.h"
#include "app/ui/waitform.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "storage/backup.h"
#include "storage/session.h"
#include "tree/workspace.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace kp {
namespace {

const QString ArchiveFilter = QStringLiteral("ZIP archives (*.zip)");

QString plainCaption(const QAction *action)
{
    return action->text().remove(QLatin1Char('&'));
}

// The work runs on this thread: the wait window and cursor say so meanwhile.
template <typename Work>
auto waiting(QWidget *window, Work work)
{
    auto *wait = window->findChild<TWaitForm *>();
    if (wait)
        wait->showNow(window);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([wait] {
        QApplication::restoreOverrideCursor();
        if (wait)
            wait->hide();
    });
    return work();
}

} // namespace

void TMainForm::buildBackupActions()
{
    BackupAction->setEnabled(true);
    RestoreAction->setEnabled(true);
    connectGuarded(BackupAction, &QAction::triggered, this, &TMainForm::backupDatabase);
    connectGuarded(RestoreAction, &QAction::triggered, this, &TMainForm::restoreDatabase);
}

void TMainForm::backupDatabase()
{
    if (!m_session || !m_workspace || m_starting || m_exitRequested || m_databaseManagerForm->isVisible())
        return;
    if (!m_session->DatabaseOpen())
        return; // nothing to back up
    const QString listed = m_session->ActiveDatabasePath;
    const QString database = m_session->openFilePath();
    QString archive = Prompts::current().saveFileName(plainCaption(BackupAction),
                                                      backup::proposedArchiveName(database), ArchiveFilter);
    if (archive.isEmpty())
        return;
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".zip");
    if (QFileInfo::exists(archive)
        && Prompts::current().message(m_texts.question(), m_texts.text(QStringLiteral("FileExistsString")),
                                      MessageIcon::Question, Yes | No) != Yes)
        return;
    // The copy is made from the closed file: what the page holds is stored first.
    const PageKind shown = m_workspace->pageKind();
    m_workspace->switchPage(shown, PageKind::None);
    m_session->CloseDatabase();
    const QString error = waiting(this, [&] { return backup::backupToArchive(database, archive, m_settings.backupPassword); });
    if (error.isEmpty())
        Prompts::current().message(m_texts.information(), m_texts.text(QStringLiteral("SuccessBackupString")),
                                   MessageIcon::Information, Ok);
    else
        Prompts::current().message(m_texts.error(), QStringLiteral("Cannot backup database!\n\n") + error,
                                   MessageIcon::Error, Ok);
    if (m_exitRequested)
        return;
    openShowingPage(listed.isEmpty() ? database : listed);
}

void TMainForm::restoreDatabase()
{
    if (!m_session || !m_workspace || m_starting || m_exitRequested || m_databaseManagerForm->isVisible())
        return;
    const QString archive = Prompts::current().openFileName(plainCaption(RestoreAction), QStringLiteral("*.zip"),
                                                            ArchiveFilter);
    if (archive.isEmpty())
        return;
    // A new file in the per-user folder: the open database is not touched unless it succeeds.
    QDir().mkpath(paths::userFolder());
    const QString target = backup::restoreTarget(archive, paths::userFolder());
    const backup::RestoreResult result =
        waiting(this, [&] { return backup::restoreArchive(archive, target, m_settings.backupPassword); });
    switch (result.failure) {
    case backup::RestoreFailure::None:
        break;
    case backup::RestoreFailure::NotABackup:
        Prompts::current().message(QString(), QStringLiteral("ZIP-ERR"), MessageIcon::None, Ok);
        return;
    case backup::RestoreFailure::WrongPassword:
    case backup::RestoreFailure::Failed:
        Prompts::current().message(m_texts.error(), QStringLiteral("Cannot restore database!\n\n") + result.error,
                                   MessageIcon::Error, Ok);
        return;
    }
    Prompts::current().message(m_texts.information(), m_texts.text(QStringLiteral("SuccessRestoreString")),
                               MessageIcon::Information, Ok);
    if (m_exitRequested)
        return;
    // The restored database becomes the last entry of the list and the active one.
    m_databaseList.paths.append(target);
    m_databaseList.activeIndex = int(m_databaseList.paths.size() - 1);
    try {
        m_databaseList.save(*m_ini);
    } catch (const Error &e) {
        Prompts::current().message(m_texts.error(), e.message(), MessageIcon::Error, Ok);
    }
    m_workspace->switchPage(m_workspace->pageKind(), PageKind::None);
    m_session->CloseDatabase();
    m_session->ActiveDatabasePath = target;
    openShowingPage(target);
}

} // namespace kp
