/*
 * Takes the note page type and adds the factory that creates its view under the given parent.
 */
#include "notes/ui/notespage.h"

#include "notes/notepage.h"
#include "notes/ui/notesform.h"

namespace kp::notes::ui {

PageType pageType()
{
    PageType page = notes::pageType();
    page.makeView = [](const PageContext &c) -> PageView * { return new TNotesForm(c.parent); };
    return page;
}

} // namespace kp::notes::ui
