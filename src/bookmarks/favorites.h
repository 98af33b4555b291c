#pragma once
// Exchanging bookmarks with a favorites folder: a tree of folders holding internet shortcut
// files (.url). Both directions only add: the import adds items for the folders and shortcuts
// the tree lacks, the export writes the shortcuts the folder lacks; nothing is removed or
// changed on either side.
#include <QString>
#include <QStringList>

namespace kp {
class TreeWorkspace;
}

namespace kp::bookmarks {

struct FavoritesResult {
    int bookmarks = 0;   // shortcuts imported, or shortcut files written
    int folders = 0;     // folder items made, or directories made
    QStringList skipped; // entries passed over, each with the reason (a link, a file not read)
    QString error;       // why it stopped; empty when it went through
    bool ok() const { return error.isEmpty(); }
};

// Imports folder into the top level of the workspace's tree. A subdirectory goes into the first
// folder item (in list order, anywhere in the tree) titled like it, or else a new folder; a
// shortcut ("*.url", that very extension) becomes a bookmark unless a bookmark of that title
// exists anywhere. A title the export would have turned into this file name counts as the
// same. Links are never followed. Every row is written in one transaction: on any failure
// nothing is stored and the tree is as it was. The nodes join the tree once the rows are
// committed, without reloading it; selection and page stay.
FavoritesResult importFavorites(TreeWorkspace &workspace, const QString &folder);

// Writes into folder a shortcut file for each bookmark of the tree (below the root, not in the
// recycle bin) that has none there yet, and a directory for each folder item with a bookmark
// somewhere below it. Only reads the database. Stops at the first file that cannot be written;
// files written before stay.
FavoritesResult exportFavorites(TreeWorkspace &workspace, const QString &folder);

} // namespace kp::bookmarks
