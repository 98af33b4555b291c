#include "bookmarks/ui/bookmarkspage.h"

#include "bookmarks/bookmarkpage.h"
#include "tree/ui/emptypage.h"

namespace kp::bookmarks::ui {

PageType pageType()
{
    PageType page = bookmarks::pageType();
    // Until the browser page is built its items show an empty page that still stands on their row.
    page.makeView = [name = page.formName](const PageContext &c) -> PageView * { return new EmptyPage(name, c.parent); };
    return page;
}

} // namespace kp::bookmarks::ui
