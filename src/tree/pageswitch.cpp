/*
 * Moves the program from one page kind to another and tracks the current kind and its table. A
 * switch stores pending edits, retires the old page, then selects the new table and announces the
 * change through the tree events.
 */
#include "tree/pageswitch.h"

#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/workspace.h"

namespace kp {
PageSwitcher::PageSwitcher(TDM &dm, PageRegistry pages)
    : m_dm(dm), m_pages(std::move(pages)), m_events(&TreeEvents::none())
{
}

void PageSwitcher::setEvents(TreeEvents *events)
{
    // Never null, so events can be emitted without a check.
    m_events = events ? events : &TreeEvents::none();
}

void PageSwitcher::store()
{
    // The page hands what it holds to its table's row first, then the row is stored.
    if (PageView *page = view())
        page->flushToRow();
    if (m_table && m_table->isEditing())
        m_table->post();
}

bool PageSwitcher::switchPage(PageKind oldKind, PageKind newKind)
{
    const bool open = !m_session || m_session->DatabaseOpen();
    // A handler of the events below may ask for another switch; the flag refuses it. Without a
    // session the database counts as open, and a closed one still allows switching to None.
    if (m_switching || (!open && newKind != PageKind::None) || oldKind == newKind)
        return false;
    m_switching = true;
    // Lowers the flag on every way out, exceptions included.
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_switching};
    // Must come before m_table is replaced, since it posts the old table's row.
    store();

    if (PageView *old = m_pages.view(oldKind)) {
        old->setShortcutsActive(false);
        old->hidePage();
    }
    if (oldKind != PageKind::None)
        emit m_events->pageChecked(oldKind, false);

    m_table = tableFor(newKind);
    emit m_events->pageMenusShown(newKind);
    if (newKind != PageKind::None) {
        const PageType *page = m_pages.find(newKind);
        if (page && page->view)
            page->view->setShortcutsActive(page->toolbarShortcuts);
        emit m_events->pageChecked(newKind, true);
    }
    // Set last, so handlers of the events above run while m_kind still holds its earlier value.
    m_kind = newKind;
    return true;
}

void PageSwitcher::reset()
{
    m_kind = PageKind::None;
    m_table = nullptr;
}

} // namespace kp
