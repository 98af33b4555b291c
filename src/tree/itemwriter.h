#pragma once
// Writing a new item with its detail row, in the order every writer uses: the detail row with
// OwnerID 0 (to learn its ID), the Items row naming it by LinkID, then the detail row again
// with OwnerID set to the item's ID.
#include <QString>

#include <functional>

namespace kp {

class TDM;
namespace engine { class Table; }

struct NewItem {
    int ownerId = 0;  // parent item; 0 the root, -1 the bin
    int mode = 0;
    QString title;
    int flags = 0;    // position among its siblings: at least this, and after every stored sibling
    int state = 0;
    engine::Table *detail = nullptr;                   // none for a folder
    std::function<void(engine::Table &)> fillDetail;   // sets the detail row's own columns
    // The caller read the siblings' positions inside its own write transaction and flags is
    // after them already: the writer does not read them again (an import of many items).
    bool flagsAfterSiblings = false;
};

// Returns the new item's ID; the tables are left on the new rows (the Items row's Flags is the
// position it got). All three writes are one transaction, which also reads the siblings'
// positions: when one fails nothing is written and no table is left editing, and two writers
// never give two items the same place.
int writeNewItem(TDM &dm, const NewItem &item);

// The position after the last stored child of ownerId (0 when it has none). Read inside the
// caller's write transaction to mean anything.
int nextSiblingPosition(TDM &dm, int ownerId);

} // namespace kp
