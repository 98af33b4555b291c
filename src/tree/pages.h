#pragma once
// The kinds of page of the right side (notes, contacts, bookmarks, and whatever comes later),
// one registration each: everything the tree's commands, the page switch, the session, first
// start, the main window's menus and the tree text need to know of a kind of item. Each
// subsystem registers its own kind (its logic half from its logic library, the window factory
// from its widget library); the programs put the registrations into PageRegistry::standard()
// before anything is built. Nothing outside a subsystem names its kind.
#include "tree/itemrecord.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kp {

class IniFile;
class TDM;
class PageView;
namespace engine { class Table; }

// What a page window is built with.
struct PageContext {
    QWidget *parent = nullptr; // the right side, where the window is docked
    IniFile *settings = nullptr; // the settings file (none in some tests)
};

struct PageType {
    // Its items' Mode is the kind's value; its folders' Mode is 0x8000 plus it.
    PageKind kind = PageKind::None;
    QString name = {};                                // in the tree text: "[note]"
    std::function<engine::Table &(TDM &)> table = {}; // where its items' detail rows live
    int imageIndex = 0;                               // the tree's image of its items
    QString addAction = {}, addCaption = {};          // "AddNoteAction", "Add Note"
    QString viewAction = {}, viewCaption = {};        // checked while the page is shown
    QString formName = {};                            // the docked page window's object name
    bool toolbarShortcuts = false; // its toolbars react to shortcut keys while it is current
    // False: its add command exists (language files name it) but is not offered.
    bool offered = true;
    // The first start's example database: writes this kind's example items into the folder,
    // the first at sibling position `position`, and returns the position after its last.
    std::function<int(TDM &, int folderId, int position)> example = {};
    // Makes the window that shows the page; none for programs without windows.
    std::function<PageView *(const PageContext &)> makeView = {};
    // The window that shows the page; none until the main window docks one.
    PageView *view = nullptr;
};

class PageRegistry {
public:
    // The program's pages, in the order their commands appear in the menus. Filled by the
    // program at start (registerProgramPages, the command-line tool's own list, a test's).
    static PageRegistry &standard();

    // Registers a page; one registered before for the same kind is replaced.
    void add(PageType page);
    // Forgets the registration of a kind (a test's own kind, when the test ends).
    void remove(PageKind kind);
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
