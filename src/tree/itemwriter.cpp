#include "tree/itemwriter.h"

#include "storage/datamodule.h"

namespace kp {

int writeNewItem(TDM &dm, const NewItem &item)
{
    const QString OwnerID = QStringLiteral("OwnerID");
    const QString ID = QStringLiteral("ID");
    // The three writes stand or fall together: a failed one leaves no half-linked rows.
    engine::Transaction transaction(dm.Connection);
    int linkId = 0;
    if (item.detail) {
        engine::RowEdit detail(*item.detail, engine::RowEdit::Insert);
        if (item.fillDetail)
            item.fillDetail(*item.detail);
        detail.set(OwnerID, 0).post();
        linkId = int(item.detail->integer(ID));
    }
    engine::RowEdit row(dm.ItemsTable, engine::RowEdit::Insert);
    row.set(QStringLiteral("Title"), item.title)
        .set(QStringLiteral("Mode"), item.mode)
        .set(QStringLiteral("State"), item.state)
        .set(QStringLiteral("Flags"), item.flags)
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

} // namespace kp
