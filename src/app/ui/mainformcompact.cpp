// The main window's "Compress": the database is put away, compacted under the wait window and
// opened again, whatever happened. The work is storage/compaction.h's; here it is shown.
#include "app/ui/mainform.h"

#include "app/ui/databasemanagerform.h"
#include "app/ui/waitform.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "storage/compaction.h"

#include <QAction>
#include <QMenu>

namespace kp {

void TMainForm::buildCompactAction()
{
    // Made now, so that a language applied later reaches it.
    new TWaitForm(this);
    connectGuarded(CompressAction, &QAction::triggered, this, [this] { compactDatabase(); });
    // Offered while a database is open for changes.
    connect(FileMenu, &QMenu::aboutToShow, this, [this] {
        CompressAction->setEnabled(m_session && m_session->DatabaseOpen() && !m_session->isReadOnly());
    });
}

void TMainForm::compactDatabase()
{
    if (!m_session || !m_session->DatabaseOpen() || m_session->isReadOnly() || m_databaseManagerForm->isVisible())
        return;
    auto *wait = findChild<TWaitForm *>();
    const QString path = m_session->openFilePath();
    // The page shown before shows again: closing keeps the tree's selection, opening brings it back.
    compactOpenDatabase(*m_session,
                        {[this, wait] { wait->showNow(this); },
                         [this, wait, &path](const QString &failure) {
                             wait->hide();
                             if (failure.isEmpty())
                                 Prompts::current().message(m_texts.information(),
                                                            m_texts.text(QStringLiteral("SuccessCompressString")),
                                                            MessageIcon::Information, Ok);
                             else
                                 Prompts::current().message(
                                     m_texts.error(),
                                     QStringLiteral("\"%1\" was not compressed and is left as it was: %2").arg(path, failure),
                                     MessageIcon::Error, Ok);
                         }});
    wait->hide(); // also when an error escaped
}

} // namespace kp
