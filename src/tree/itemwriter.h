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
    int flags = 0;    // position among its siblings
    int state = 0;
    engine::Table *detail = nullptr;                   // none for a folder
    std::function<void(engine::Table &)> fillDetail;   // sets the detail row's own columns
};

// Returns the new item's ID; the tables are left on the new rows. All three writes are one
// transaction: when one fails nothing is written and no table is left editing.
int writeNewItem(TDM &dm, const NewItem &item);

} // namespace kp
