/*
 * Adds the notes, contacts and bookmarks page types to the registry, in the order menus show them.
 */
#include "app/ui/programpages.h"

#include "bookmarks/ui/bookmarkspage.h"
#include "contacts/ui/contactspage.h"
#include "notes/ui/notespage.h"

namespace kp {

void registerProgramPages(PageRegistry &registry)
{
    registry.add(notes::ui::pageType());
    registry.add(contacts::ui::pageType());
    registry.add(bookmarks::ui::pageType());
}

} // namespace kp
