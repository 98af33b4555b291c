/*
 * Describes the bookmark page to the rest of the program as one PageType value, including a
 * function that writes a sample item. The table is reached through a function taking the TDM, so
 * the description itself is tied to no open database.
 */
#include "bookmarks/bookmarkpage.h"

#include "storage/datamodule.h"
#include "tree/itemwriter.h"

namespace kp::bookmarks {
namespace {

// Returns the position after the item written: called with 3, it stores the item at 3 and gives
// back 4.
int writeExample(TDM &dm, int folder, int position)
{
    writeNewItem(dm, {folder, mode::Bookmark, QStringLiteral("Qt documentation"), position, 0,
                      &dm.LinksTable, [](engine::Table &t) {
                          t.setText(QStringLiteral("Link"), QStringLiteral("https://doc.qt.io/"));
                      }});
    return position + 1;
}

} // namespace

PageType pageType()
{
    return {.kind = PageKind::Bookmarks,
            .name = QStringLiteral("bookmark"),
            .table = [](TDM &dm) -> engine::Table & { return dm.LinksTable; },
            .imageIndex = image::Bookmark,
            .addAction = QStringLiteral("AddBookmarkAction"),
            .addCaption = QStringLiteral("Add Bookmark"),
            .viewAction = QStringLiteral("BookmarkManagerAction"),
            .viewCaption = QStringLiteral("Bookmark Manager"),
            .formName = QStringLiteral("LinksForm"),
            .toolbarShortcuts = true,
            .example = writeExample};
}

} // namespace kp::bookmarks
