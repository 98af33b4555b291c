// The main window's favorites commands: import the favorites folder into the tree, export the
// tree's bookmarks into it, and both in turn. The work is bookmarks/favorites.h's; here they are
// offered, run with the wait cursor, and their failures shown.
#include "app/ui/mainform.h"

#include "bookmarks/favorites.h"
#include "core/prompts.h"
#include "core/ui/guard.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>

namespace kp {

void TMainForm::buildFavoritesActions()
{
    connectGuarded(ImportIEBookmarksAction, &QAction::triggered, this, [this] { runFavorites(true, false, true); });
    connectGuarded(ExportIEBookmarksAction, &QAction::triggered, this, [this] { runFavorites(false, true, true); });
    // Synchronising shows no wait cursor: it runs from the bookmark page's toolbar.
    connectGuarded(SyncBookmarksAction, &QAction::triggered, this, [this] { runFavorites(true, true, false); });
}

void TMainForm::offerFavoritesActions()
{
    // Without an open database they do nothing (runFavorites).
    const bool named = !m_settings.favoritesFolder.isEmpty();
    for (QAction *a : {ImportIEBookmarksAction, ExportIEBookmarksAction, SyncBookmarksAction}) {
        a->setVisible(named);
        a->setEnabled(named);
    }
    ImportBookmarksMenu->menuAction()->setVisible(named);
    ExportMenu->menuAction()->setVisible(named);
    ExportSeparator->setVisible(named);
}

void TMainForm::runFavorites(bool import, bool exportToo, bool waitCursor)
{
    const QString folder = m_settings.favoritesFolder;
    if (folder.isEmpty() || !m_session || !m_session->DatabaseOpen())
        return;
    // What the page shows is what is imported against and exported.
    m_workspace->storePage();
    if (waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([waitCursor] {
        if (waitCursor)
            QApplication::restoreOverrideCursor();
    });
    bookmarks::FavoritesResult result;
    if (import)
        result = bookmarks::importFavorites(*m_workspace, folder);
    if (result.ok() && exportToo)
        result = bookmarks::exportFavorites(*m_workspace, folder);
    if (!result.ok())
        Prompts::current().message(m_texts.error(), result.error, MessageIcon::Error, Ok);
}

} // namespace kp
