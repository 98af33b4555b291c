#pragma once
// The page the right side shows: its kind, its table and its window, and switching from one
// page to another. Free of widgets; the window hears of a switch through the TreeEvents signals,
// the pages through their PageView.
#include "tree/pages.h"

namespace kp {

class DatabaseSession;
class TreeEvents;

class PageSwitcher {
public:
    explicit PageSwitcher(TDM &dm, PageRegistry pages = PageRegistry::standard());

    void setEvents(TreeEvents *events);
    void setSession(const DatabaseSession *session) { m_session = session; }

    // The registered pages, with the windows docked for them.
    PageRegistry &pages() { return m_pages; }
    const PageRegistry &pages() const { return m_pages; }
    engine::Table *tableFor(PageKind kind) const { return m_pages.table(kind, m_dm); }

    PageKind kind() const { return m_kind; }
    engine::Table *table() const { return m_table; } // the current page's, if any
    PageView *view() const { return m_pages.view(m_kind); }
    bool switching() const { return m_switching; }

    // Switches from one kind to another: stores the page being left, hides it and unchecks its
    // view command, then enters the new one (its table, its menus, its view command and its
    // toolbars' shortcuts). Its window is shown by the selection, once its row is found. False
    // when nothing happened: a switch is already running, the kinds are equal, or no database
    // is open for a page to show.
    bool switchPage(PageKind oldKind, PageKind newKind);
    // Stores the page being edited: what its window holds reaches its row, and the row is posted.
    void store();
    // Adding an item makes its kind's table the current page's before its page is entered.
    void useTable(engine::Table *table) { m_table = table; }
    // No page is current; nothing is stored or hidden (start-up without a database).
    void reset();

private:
    TDM &m_dm;
    PageRegistry m_pages;
    const DatabaseSession *m_session = nullptr;
    TreeEvents *m_events;
    PageKind m_kind = PageKind::None;
    engine::Table *m_table = nullptr;
    bool m_switching = false;
};

} // namespace kp
