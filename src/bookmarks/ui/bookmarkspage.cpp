/*
 * Takes the page type kp::bookmarks defines and adds the function that makes its view, a
 * TLinksForm.
 */
#include "bookmarks/ui/bookmarkspage.h"

#include "bookmarks/bookmarkpage.h"
#include "bookmarks/ui/linksform.h"

namespace kp::bookmarks::ui {

PageType pageType()
{
    PageType page = bookmarks::pageType();
    page.makeView = [](const PageContext &c) -> PageView * { return new TLinksForm(c.parent); };
    return page;
}

} // namespace kp::bookmarks::ui
