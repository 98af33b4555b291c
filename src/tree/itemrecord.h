#pragma once
// The records behind the tree's nodes, the list that owns them, and the unlocked list.
#include <QString>

#include <deque>
#include <vector>

namespace kp {

struct TreeNode;

// The kind of page the main window shows, with the values the Mode column stores: an item's
// kind, and the low nibble of a folder's Mode (the page current when it was made). The pages
// themselves are registered in pages.h.
enum class PageKind { None = 0, Notes = 1, Contacts = 2, Bookmarks = 4 };

// Item kinds (the Mode column) and the page kinds they show.
namespace mode {
inline constexpr int Note = 1;
inline constexpr int Contact = 2;
inline constexpr int OldAlarm = 3;    // older layout, never shown
inline constexpr int Bookmark = 4;
inline constexpr int Folder = 0x8000; // plus the page kind current when it was made
inline constexpr int OldOrganizerFolder = 0x8003; // older layout, never shown

inline bool isFolder(int m) { return (m & 0xF000) == Folder; }
// The page kind an item shows: none for a folder, otherwise its kind.
inline PageKind pageKind(int m) { return isFolder(m) ? PageKind::None : PageKind(m & 0xF); }
// The Mode of a new item of a page kind, and of a folder made while that kind is current.
inline int of(PageKind kind) { return int(kind); }
inline int folderFor(PageKind kind) { return Folder + int(kind); }
} // namespace mode

// Indexes into the main image list.
namespace image {
inline constexpr int Database = 100;
inline constexpr int RecycleBin = 184;
inline constexpr int Note = 201;
inline constexpr int Contact = 202;
inline constexpr int Alarm = 203;
inline constexpr int Bookmark = 204;
inline constexpr int Folder = 205;

// 205 for a folder; otherwise the image its page registers (203 for an older alarm), 0 for
// a kind without one. PageRegistry::imageFor answers the same for a registry of one's own.
int forMode(int mode);
} // namespace image

// The fixed nodes' IDs; both are built in memory on every load and never written.
inline constexpr int RootID = 0;
inline constexpr int RecycleBinID = -1;

struct TItemRecord {
    int ID = 0;
    int OwnerID = 0;
    int LinkID = 0;
    int State = 0;        // bit 0 expanded, bit 1 selected, as loaded
    int LoadedState = 0;  // compared when saving
    int Flags = 0;        // position among siblings
    int Mode = 0;
    QString FileName;
    QString Title;
    bool HasPassword = false;
    TreeNode *Node = nullptr; // none when the item is not shown (or was deleted)

    bool isFolder() const { return mode::isFolder(Mode); }
};

// The main window's list of loaded records, in load order. Records are never removed while the
// database stays open, and their addresses never change (tree nodes point at them).
class TItemList {
public:
    int count() const { return int(m_records.size()); }
    // Asking for an index at or beyond the end appends empty records up to it.
    TItemRecord &at(int index);
    const TItemRecord &operator[](int index) const { return m_records[size_t(index)]; }
    TItemRecord &operator[](int index) { return m_records[size_t(index)]; }
    TItemRecord &append(const TItemRecord &record);
    void clear() { m_records.clear(); }

    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::deque<TItemRecord> m_records;
};

// An item the user unlocked with its password, for the page kind current then.
struct TUnlockedEntry {
    kp::PageKind PageKind = kp::PageKind::None;
    int ID = 0;
    int LinkID = 0;
};

} // namespace kp
