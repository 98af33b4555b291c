#pragma once
// Contacts in and out of vCard files, over the tree the main window (or korvelpad-cli) holds:
// the import adds a contact item for each card, the export writes the contacts' cards into one
// file. The format and the mapping are vcard.h's.
#include "contacts/vcard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kp {
class TreeWorkspace;
}

namespace kp::contacts {

struct VcardResult {
    int contacts = 0;  // imported, or written
    int unplaced = 0;  // fields of the file that no column takes (import)
    int shortened = 0; // values cut to their column's width (import)
    int protectedLeftOut = 0; // contacts behind a password, not written (export)
    QStringList problems; // what was passed over, one line each
    QString error;        // why nothing was done; empty when it went through
    bool ok() const { return error.isEmpty(); }
};

// "12 contacts imported, 3 fields without a place" (and the values shortened, when any).
QString importSummary(const VcardResult &result);
// "12 contacts exported" (and the protected ones left out, when any).
QString exportSummary(const VcardResult &result);

// Imports every card of the file as a contact item, last under the item parentId (0 the root).
// One transaction: on any failure nothing is stored and the tree is as it was; the nodes join
// the tree once the rows are committed. progress(done, total) is called every hundred cards
// while they are read, before the transaction begins (so a window may paint meanwhile).
VcardResult importVcard(TreeWorkspace &workspace, const QString &path, int parentId = 0,
                        const std::function<void(int done, int total)> &progress = {});

// Writes the contact item itemId, or every contact of the tree (not the recycle bin) in tree
// order, into one file. Contacts behind a password are left out (the one asked for is refused).
// Only reads the database.
VcardResult exportVcard(TreeWorkspace &workspace, const QString &path, std::optional<int> itemId = std::nullopt,
                        vcard::Version version = vcard::Version::V30);

} // namespace kp::contacts
