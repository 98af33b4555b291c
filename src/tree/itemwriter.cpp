/*
 * Stores a new item so that its Items row and its detail row name each other. Neither ID is known
 * beforehand, so the detail row is inserted first, the Items row then takes its ID as LinkID, and
 * the detail row is reopened to receive the item's ID.
 */
#include "tree/itemwriter.h"

#include "storage/datamodule.h"

#include <algorithm>

namespace kp {

int writeNewItem(TDM &dm, const NewItem &item)
{
    const QString OwnerID = QStringLiteral("OwnerID");
    const QString ID = QStringLiteral("ID");
    // The three writes stand or fall together: a failed one leaves no half-linked rows.
    engine::Transaction transaction(dm.Connection);
    // Read under the write lock the transaction holds: another writer's item is seen here.
    const int flags = item.flagsAfterSiblings ? item.flags : std::max(item.flags, nextSiblingPosition(dm, item.ownerId));
    // Stays 0 for an item without a detail row.
    int linkId = 0;
    if (item.detail) {
        engine::RowEdit detail(*item.detail, engine::RowEdit::Insert);
        if (item.fillDetail)
            item.fillDetail(*item.detail);
        // Set after fillDetail has run, so an OwnerID it may have set is overwritten.
        detail.set(OwnerID, 0).post();
        linkId = int(item.detail->integer(ID));
    }
    engine::RowEdit row(dm.ItemsTable, engine::RowEdit::Insert);
    row.set(QStringLiteral("Title"), item.title)
        .set(QStringLiteral("Mode"), item.mode)
        .set(QStringLiteral("State"), item.state)
        .set(QStringLiteral("Flags"), flags)
        .set(OwnerID, item.ownerId)
        .set(QStringLiteral("LinkID"), linkId)
        .post();
    const int id = int(dm.ItemsTable.integer(ID));
    if (item.detail && item.detail->locate(linkId)) {
        engine::RowEdit detail(*item.detail);
        detail.set(OwnerID, id).post();
    }
    transaction.commit();
    return id;
}

int nextSiblingPosition(TDM &dm, int ownerId)
{
    engine::Query last(dm.Connection);
    last.setSql(QStringLiteral("SELECT max(Flags) FROM Items WHERE OwnerID = ?"));
    last.open({ownerId});
    const QVariant value = last.eof() ? QVariant() : last.value(0);
    // SQL's max over no rows still yields one row, holding NULL, so eof alone would not show that
    // there are no children. With stored Flags 0, 1 and 4 the result is 5.
    return value.isNull() ? 0 : int(value.toLongLong()) + 1;
}

} // namespace kp
