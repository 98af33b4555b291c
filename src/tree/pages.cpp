#include "tree/pages.h"

#include "storage/datamodule.h"

#include <algorithm>

namespace kp {
namespace {

template <class Pages> auto findKind(Pages &pages, PageKind kind) -> decltype(&pages.front())
{
    const auto it = std::find_if(pages.begin(), pages.end(),
                                 [&](const PageType &p) { return p.kind == kind; });
    return it == pages.end() || kind == PageKind::None ? nullptr : &*it;
}

} // namespace

const PageRegistry &PageRegistry::standard()
{
    static const PageRegistry registry = [] {
        const QStringList noteMenus = {
            QStringLiteral("EditMenu"),   QStringLiteral("FontMenu"),   QStringLiteral("ParagraphMenu"),
            QStringLiteral("FormatMenu"), QStringLiteral("InsertMenu"), QStringLiteral("TableMenu")};
        PageRegistry r;
        r.add({.kind = PageKind::Notes,
               .name = QStringLiteral("note"),
               .table = [](TDM &dm) -> engine::Table & { return dm.NotesTable; },
               .imageIndex = image::Note,
               .addAction = QStringLiteral("AddNoteAction"),
               .addCaption = QStringLiteral("Add Note"),
               .viewAction = QStringLiteral("NotebookAction"),
               .viewCaption = QStringLiteral("Notebook"),
               .formName = QStringLiteral("NotesForm"),
               .menus = noteMenus,
               .toolbarShortcuts = true});
        r.add({.kind = PageKind::Contacts,
               .name = QStringLiteral("contact"),
               .table = [](TDM &dm) -> engine::Table & { return dm.ContactsTable; },
               .imageIndex = image::Contact,
               .addAction = QStringLiteral("AddContactAction"),
               .addCaption = QStringLiteral("Add Contact"),
               .viewAction = QStringLiteral("ContactBookAction"),
               .viewCaption = QStringLiteral("Contact Book"),
               .formName = QStringLiteral("ContactsForm"),
               .toolbarShortcuts = true});
        r.add({.kind = PageKind::Bookmarks,
               .name = QStringLiteral("bookmark"),
               .table = [](TDM &dm) -> engine::Table & { return dm.LinksTable; },
               .imageIndex = image::Bookmark,
               .addAction = QStringLiteral("AddBookmarkAction"),
               .addCaption = QStringLiteral("Add Bookmark"),
               .viewAction = QStringLiteral("BookmarkManagerAction"),
               .viewCaption = QStringLiteral("Bookmark Manager"),
               .formName = QStringLiteral("LinksForm")});
        return r;
    }();
    return registry;
}

void PageRegistry::add(PageType page)
{
    if (PageType *same = findKind(m_pages, page.kind))
        *same = std::move(page);
    else
        m_pages.push_back(std::move(page));
}

const PageType *PageRegistry::find(PageKind kind) const { return findKind(m_pages, kind); }

void PageRegistry::setView(PageKind kind, PageView *view)
{
    if (PageType *page = findKind(m_pages, kind))
        page->view = view;
}

PageView *PageRegistry::view(PageKind kind) const
{
    const PageType *page = find(kind);
    return page ? page->view : nullptr;
}

engine::Table *PageRegistry::table(PageKind kind, TDM &dm) const
{
    const PageType *page = find(kind);
    return page && page->table ? &page->table(dm) : nullptr;
}

int PageRegistry::imageFor(int m) const
{
    if (mode::isFolder(m))
        return image::Folder;
    if ((m & 0xF) == mode::OldAlarm)
        return image::Alarm;
    const PageType *page = find(mode::pageKind(m));
    return page ? page->imageIndex : 0;
}

} // namespace kp
