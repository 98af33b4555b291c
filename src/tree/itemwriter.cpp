#include "tree/itemwriter.h"

#include "storage/datamodule.h"

namespace kp {

int writeNewItem(TDM &dm, const NewItem &item)
{
    int linkId = 0;
    if (item.detail) {
        engine::Table &d = *item.detail;
        d.append();
        if (item.fillDetail)
            item.fillDetail(d);
        d.setInteger(QStringLiteral("OwnerID"), 0);
        d.post();
        linkId = int(d.integer(QStringLiteral("ID")));
    }
    engine::Table &items = dm.ItemsTable;
    items.append();
    items.setText(QStringLiteral("Title"), item.title);
    items.setInteger(QStringLiteral("Mode"), item.mode);
    items.setInteger(QStringLiteral("State"), item.state);
    items.setInteger(QStringLiteral("Flags"), item.flags);
    items.setInteger(QStringLiteral("OwnerID"), item.ownerId);
    items.setInteger(QStringLiteral("LinkID"), linkId);
    items.post();
    const int id = int(items.integer(QStringLiteral("ID")));
    if (item.detail) {
        engine::Table &d = *item.detail;
        if (d.locate(linkId)) {
            d.edit();
            d.setInteger(QStringLiteral("OwnerID"), id);
            d.post();
        }
    }
    return id;
}

} // namespace kp
