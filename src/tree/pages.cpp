/*
 * Keeps one registration for each page kind and answers the lookups made by kind or by an item's
 * Mode. The lookups go through findKind, whose null result for an unregistered kind becomes a null
 * view, a null table or image 0.
 */
#include "tree/pages.h"

#include <algorithm>

namespace kp {
namespace {

// A template so that const and non-const callers share it. The pointer leads into the vector, so
// adding or removing a page can invalidate it.
template <class Pages> auto findKind(Pages &pages, PageKind kind) -> decltype(&pages.front())
{
    const auto it = std::find_if(pages.begin(), pages.end(),
                                 [&](const PageType &p) { return p.kind == kind; });
    return it == pages.end() || kind == PageKind::None ? nullptr : &*it;
}

} // namespace

PageRegistry &PageRegistry::standard()
{
    static PageRegistry registry;
    return registry;
}

void PageRegistry::add(PageType page)
{
    // Replacing in place keeps the kind's position in the menu order.
    if (PageType *same = findKind(m_pages, page.kind))
        *same = std::move(page);
    else
        m_pages.push_back(std::move(page));
}

void PageRegistry::remove(PageKind kind)
{
    std::erase_if(m_pages, [kind](const PageType &p) { return p.kind == kind; });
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
    // Folders are tested first because their low nibble also holds a kind: 0x8003 gives the folder
    // image, plain 3 the alarm image.
    if (mode::isFolder(m))
        return image::Folder;
    if ((m & 0xF) == mode::OldAlarm)
        return image::Alarm;
    const PageType *page = find(mode::pageKind(m));
    return page ? page->imageIndex : 0;
}

} // namespace kp
