#pragma once
// The pages of the right side (notes, contacts, bookmarks), one registration each: what the
// tree's commands, the page switch, the main window's menus and the tree text need to know of
// a kind of item. A new page is one more registration in PageRegistry::standard() plus the
// page window itself; nothing else names the kinds.
#include "tree/itemrecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kp {

class TDM;
class PageView;
namespace engine { class Table; }

struct PageType {
    PageKind kind = PageKind::None;
    QString name = {};                                // in the tree text: "[note]"
    std::function<engine::Table &(TDM &)> table = {}; // where its items' detail rows live
    int imageIndex = 0;                               // the tree's image of its items
    QString addAction = {}, addCaption = {};          // "AddNoteAction", "Add Note"
    QString viewAction = {}, viewCaption = {};        // checked while the page is shown
    QString formName = {};                            // the docked page window's object name
    QStringList menus = {};                           // the window's menus shown only with it
    bool toolbarShortcuts = false; // its toolbars react to shortcut keys while it is current
    // The window that shows the page; none until the main window docks one.
    PageView *view = nullptr;
};

class PageRegistry {
public:
    // The program's pages, in the order their commands appear in the menus.
    static const PageRegistry &standard();

    // Registers a page; one registered before for the same kind is replaced.
    void add(PageType page);
    const PageType *find(PageKind kind) const;
    const std::vector<PageType> &pages() const { return m_pages; }

    void setView(PageKind kind, PageView *view);
    PageView *view(PageKind kind) const;
    engine::Table *table(PageKind kind, TDM &dm) const;
    // The tree's image for an item of this Mode (see image::forMode).
    int imageFor(int mode) const;

private:
    std::vector<PageType> m_pages;
};

} // namespace kp
