/*
 * Describes contact items to the rest of the program: their table, image, action names and
 * captions, and a writer for one sample contact. pageType() only fills in a value; the two
 * functions it carries reach the database when they are called, through the data module passed to
 * them.
 */
#include "contacts/contactpage.h"

#include "storage/datamodule.h"
#include "tree/itemwriter.h"

namespace kp::contacts {
namespace {

// Returns the position after the one used, so that a caller can put its next item behind this one.
int writeExample(TDM &dm, int folder, int position)
{
    writeNewItem(dm, {folder, mode::Contact, QStringLiteral("Jane Example"), position, 0,
                      &dm.ContactsTable, [](engine::Table &t) {
                          t.setText(QStringLiteral("FirstName"), QStringLiteral("Jane"));
                          t.setText(QStringLiteral("LastName"), QStringLiteral("Example"));
                          t.setText(QStringLiteral("PersonalEmail"), QStringLiteral("jane@example.org"));
                          t.setText(QStringLiteral("PersonalPhone"), QStringLiteral("+1 555 0100"));
                          t.setText(QStringLiteral("Company"), QStringLiteral("Example Ltd."));
                      }});
    return position + 1;
}

} // namespace

PageType pageType()
{
    // Designated initializers must keep the order in which PageType declares its members.
    return {.kind = PageKind::Contacts,
            .name = QStringLiteral("contact"),
            .table = [](TDM &dm) -> engine::Table & { return dm.ContactsTable; },
            .imageIndex = image::Contact,
            .addAction = QStringLiteral("AddContactAction"),
            .addCaption = QStringLiteral("Add Contact"),
            .viewAction = QStringLiteral("ContactBookAction"),
            .viewCaption = QStringLiteral("Contact Book"),
            .formName = QStringLiteral("ContactsForm"),
            .toolbarShortcuts = true,
            .example = writeExample};
}

} // namespace kp::contacts
