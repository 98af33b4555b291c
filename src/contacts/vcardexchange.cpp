/*
 * Moves contacts between vCard files and the open database. An import maps the whole file to
 * contacts first, then stores them in one transaction and gives the new nodes to the tree at the
 * commit. An export picks the items from the tree first, scans the contact table once and joins
 * the cards in item order. Both sides gather counts and problems in a VcardResult, and a caught
 * Error ends up as its error text. A birthday is kept as a day number, whose fraction tells a real
 * day from a timestamp.
 */
#include "contacts/vcardexchange.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/oledate.h"
#include "core/outputfile.h"
#include "core/userfile.h"
#include "notes/notebody.h"
#include "storage/command.h"
#include "storage/datamodule.h"
#include "storage/query.h"
#include "storage/transaction.h"
#include "tree/itemwriter.h"
#include "tree/workspace.h"

#include <QDate>
#include <QHash>
#include <QTextDocument>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace kp::contacts {
namespace {

using vcard::Contact;

// The columns whose value is a plain text kept as UTF-8 bytes, and the rich-text note.
bool isTextBlob(const QString &column)
{
    // Memo is not matched here: both callers test for it first, because it goes through notebody
    // as a formatted note.
    return column == QLatin1String("PersonalMemo") || column == QLatin1String("BusinessMemo");
}

// Midnight gives a number without a fraction, such as 36526.0 for 1 January 2000. isGivenBirthday
// relies on that to know an imported birthday again.
double oleDay(QDate date) { return oledate::fromDateTime(QDateTime(date, QTime(0, 0))); }

// Serves a single run: the counts, the column list and the cached widths belong to one import and
// are not reset between calls.
class Importer {
public:
    explicit Importer(TreeWorkspace &workspace) : m_workspace(workspace), m_dm(workspace.dm()) {}
    VcardResult run(const QString &path, int parentId, const std::function<void(int, int)> &progress);

private:
    // The text as its column takes it: cut to the column's width in characters.
    QString fitted(engine::Table &table, const QString &column, const QString &text)
    {
        // The table name is part of the key because widths are asked for both Items and Contacts,
        // which may share a column name.
        const QString key = table.tableName() + QLatin1Char('.') + column;
        auto it = m_widths.find(key);
        if (it == m_widths.end())
            it = m_widths.insert(key, table.textWidth(column));
        const int width = *it;
        // A text has at least as many UTF-16 units as characters, so one that fits by units needs
        // no conversion. A width of 0 means no limit.
        if (width <= 0 || text.size() <= width)
            return text;
        // Cutting by code points keeps a surrogate pair whole: with width 3, two letters, an emoji
        // and a letter are 5 units but 4 characters, and the cut keeps the emoji.
        const QList<uint> ucs4 = text.toUcs4();
        if (ucs4.size() <= width)
            return text;
        ++m_result.shortened;
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()), width);
    }
    QVariantList rowValues(const Contact &contact, double now);

    TreeWorkspace &m_workspace;
    TDM &m_dm;
    VcardResult m_result;
    QHash<QString, int> m_widths; // table.column -> width, 0 for no text column
    // Filled in run() before the first rowValues() call; its order is the order of the bound
    // values, so it must not change once the INSERT is prepared.
    QStringList m_columns;        // the Contacts columns an imported row is written with
};

// Gives exactly one value for each entry of m_columns, in that order, with a null for what the
// card lacks. The caller adds the value for OwnerID, the last mark of the statement.
QVariantList Importer::rowValues(const Contact &contact, double now)
{
    engine::Table &t = m_dm.ContactsTable;
    QVariantList values;
    values.reserve(m_columns.size());
    for (const QString &column : m_columns) {
        const auto it = contact.columns.constFind(column);
        if (it == contact.columns.constEnd()) {
            // As a new row of the card: no birthday reminder, the moment it was made.
            if (column == QLatin1String("Birthday"))
                values.append(now);
            else if (column == QLatin1String("BirthdayFlag"))
                values.append(0);
            else
                values.append(QVariant());
            continue;
        }
        const QVariant &value = it.value();
        // The memo columns are told by name before any test by type: they arrive as strings and
        // would otherwise reach the last branch, to be cut and stored as ordinary text.
        if (column == QLatin1String("Memo"))
            values.append(notebody::storeText(value.toString()));
        else if (isTextBlob(column))
            values.append(notebody::utf8(value.toString()));
        else if (value.typeId() == QMetaType::QDate)
            values.append(oleDay(value.toDate()));
        else if (value.typeId() == QMetaType::QByteArray)
            values.append(value.toByteArray());
        else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            values.append(value.toLongLong());
        else
            values.append(fitted(t, column, value.toString()));
    }
    return values;
}

// Checks the target, reads and maps the file, checks the target again, then stores. Each failure
// returns a result with its error set, and the early returns all come before the first write.
VcardResult Importer::run(const QString &path, int parentId, const std::function<void(int, int)> &progress)
{
    TreeState &state = m_workspace.state();
    if (!state.rootNode() || !m_dm.Connection.isOpen()) {
        m_result.error = QStringLiteral("No database is open. Nothing was imported.");
        return m_result;
    }
    // Looked up again after the cards are read: the window may have painted meanwhile.
    const auto findParent = [&]() -> TreeNode * {
        if (parentId == RootID)
            return state.rootNode();
        // An item in the recycle bin is refused just like an ID that does not exist.
        for (TItemRecord &r : state.items())
            if (r.ID == parentId && r.Node && !m_workspace.isInBin(r.Node))
                return r.Node;
        return nullptr;
    };
    // Only a check, so that a wrong ID fails before the file is read; the node found is not kept,
    // as it could be gone by the time the rows are written.
    if (!findParent()) {
        m_result.error = QStringLiteral("There is no item with ID %1 in the tree. Nothing was imported.").arg(parentId);
        return m_result;
    }
    QByteArray bytes;
    try {
        bytes = userfile::read(path);
    } catch (const Error &e) {
        m_result.error = e.message() + QStringLiteral(" Nothing was imported.");
        return m_result;
    }
    vcard::Parsed parsed = vcard::parse(bytes);
    // Drops the raw file before the mapping, so that it is not held in memory beside the contacts.
    bytes.clear();
    // Taken over before the test for cards, so a file without any still reports what was passed
    // over.
    m_result.problems = std::move(parsed.problems);
    if (parsed.cards.empty()) {
        m_result.error = QStringLiteral("The file \"%1\" holds no vCard. Nothing was imported.")
                             .arg(userfile::displayName(path));
        return m_result;
    }
    std::vector<Contact> contacts;
    contacts.reserve(parsed.cards.size());
    const int total = int(parsed.cards.size());
    for (vcard::Card &card : parsed.cards) {
        contacts.push_back(vcard::toContact(card));
        m_result.unplaced += contacts.back().unplaced;
        card = vcard::Card(); // its photo is in the contact now
        if (progress && contacts.size() % 100 == 0)
            progress(int(contacts.size()), total);
    }
    // Reports the end whatever the count: 250 cards give calls at 100, 200 and 250, while 200
    // cards report 200 twice.
    if (progress)
        progress(total, total);

    std::vector<TItemRecord> planned;
    planned.reserve(contacts.size());
    // The progress function may have run event handling that changed the tree or closed the
    // database. It is not called again after this point, so the pointer found here is used up to
    // the commit.
    TreeNode *const parent = findParent();
    if (!parent || !m_dm.Connection.isOpen()) {
        m_result.error = QStringLiteral("The tree changed while the file was read. Nothing was imported.");
        return m_result;
    }
    m_dm.ContactsTable.open();
    const int image = m_workspace.pages().imageFor(mode::Contact);
    try {
        // The handlers below do no rollback of their own: an exception leaves this block before
        // commit(), and undoing the rows is left to the transaction object.
        engine::Transaction transaction(m_dm.Connection);
        // Read once under the transaction's write lock: after every stored sibling and every
        // node shown.
        int position = std::max(int(parent->children.size()), nextSiblingPosition(m_dm, parent->record ? parent->record->ID : RootID));
        // The root is matched first, so its record is not touched here; items directly under it
        // carry RootID as their owner.
        const int ownerId = parent == state.rootNode() ? RootID : parent->record->ID;
        // The three writes of tree/itemwriter.h's writeNewItem (the contact row with OwnerID 0,
        // the item naming it, the row again with its owner), with the values the tables' insert
        // hooks give, each statement prepared once: preparing one per row (the search index's
        // triggers compiled into each) cost most of the time of a large import.
        m_columns = vcard::mappedColumns();
        m_columns << QStringLiteral("BirthdayFlag");
        QStringList marks;
        // One mark more than there are columns, for OwnerID.
        for (qsizetype i = 0; i < m_columns.size() + 1; ++i)
            marks << QStringLiteral("?");
        // The separator closes and opens the brackets: the columns Memo and Photo alone would give
        // "INSERT INTO Contacts ([Memo], [Photo], OwnerID) VALUES (?,?,?)".
        engine::Command addRow(m_dm.Connection, QStringLiteral("INSERT INTO Contacts ([%1], OwnerID) VALUES (%2)")
                                                     .arg(m_columns.join(QStringLiteral("], [")), marks.join(u',')));
        engine::Command addItem(m_dm.Connection,
                                QStringLiteral("INSERT INTO Items (Title, Mode, State, Flags, OwnerID, LinkID, CreationDate, "
                                               "ModificationDate) VALUES (?, ?, 0, ?, ?, ?, ?, ?)"));
        engine::Command own(m_dm.Connection, QStringLiteral("UPDATE Contacts SET OwnerID = ? WHERE ID = ?"));
        sqlite3 *db = m_dm.Connection.handle();
        // One moment for the whole import: it becomes the creation and modification date of every
        // item and the filler for a missing birthday.
        const double now = oledate::fromDateTime(Clock::current().now());
        for (int i = 0; i < total; ++i) {
            const Contact &contact = contacts[size_t(i)];
            TItemRecord r;
            r.OwnerID = ownerId;
            r.Mode = mode::Contact;
            r.Title = fitted(m_dm.ItemsTable, QStringLiteral("Title"), contact.title);
            // Flags holds the position among the siblings, so the cards keep the order of the
            // file: starting at 7, three cards get 7, 8 and 9.
            r.Flags = position++;
            try {
                QVariantList values = rowValues(contact, now);
                // The owner is not known yet, since the item is inserted after its contact row;
                // the third statement replaces this 0.
                values << 0;
                addRow.run(values);
                // Must be read before the next INSERT on this connection, which would replace it
                // with the item's ID.
                r.LinkID = int(sqlite3_last_insert_rowid(db));
                addItem.run({r.Title, r.Mode, r.Flags, r.OwnerID, r.LinkID, now, now});
                r.ID = int(sqlite3_last_insert_rowid(db));
                // This Error is not an EngineError, so it passes the handler just below and
                // reaches the outer one with its text unchanged.
                if (own.run({r.ID, r.LinkID}) != 1)
                    throw Error(QStringLiteral("the contact row went missing"));
            } catch (const engine::EngineError &) {
                // Adds the contact's title to SQLite's message, so the user can find the card that
                // stopped the import.
                throw Error(QStringLiteral("\"%1\": %2").arg(r.Title, QString::fromUtf8(sqlite3_errmsg(db))));
            }
            planned.push_back(r);
        }
        // The tree shows the contacts once they are stored: a COMMIT that fails shows none.
        m_dm.Connection.whenCommitted([&commands = m_workspace.commands(), parent, image, planned = std::move(planned)] {
            for (const TItemRecord &r : planned)
                commands.addStored(parent, r, image);
        });
        transaction.commit();
        // Set only after commit() has returned, so the count speaks of stored contacts.
        m_result.contacts = total;
    } catch (const Error &e) {
        m_result.error = QStringLiteral("The contacts could not be stored: %1 Nothing was imported.").arg(e.message());
        // Nothing was stored, so the counts go back to zero; the problems stay, as they describe
        // the file.
        m_result.contacts = m_result.unplaced = m_result.shortened = 0;
    }
    return m_result;
}

// ---------------------------------------------------------------------------------------------

QString plainNote(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    // Plain text needs no document. decodeText reads it as UTF-8 and falls back to Windows-1252
    // when the bytes are not valid UTF-8.
    if (notebody::detect(body) == notebody::Format::PlainText)
        return decodeText(body);
    // A formatted note is loaded into a document only to take its text, so no markup gets into the
    // card.
    QTextDocument doc;
    notebody::load(body, doc);
    return doc.toPlainText();
}

// A birthday the user gave (on the card's date picker, or by an import) is a day; a new
// contact's row holds the moment it was made, which is no birthday.
bool isGivenBirthday(const engine::Query &q, int flagColumn, int dateColumn)
{
    const QVariant date = q.value(dateColumn);
    if (date.isNull())
        return false;
    // A set flag decides alone, whatever time of day the date carries.
    if (q.integer(flagColumn) != 0)
        return true;
    // Without the flag, only a whole day counts: 36526.0 is a birthday, 45000.73 is a moment.
    // Imported birthdays stored by oleDay with flag 0 pass this way.
    const double ole = date.toDouble();
    return ole == double(qint64(ole));
}

class Exporter {
public:
    explicit Exporter(TreeWorkspace &workspace) : m_workspace(workspace), m_dm(workspace.dm()) {}
    VcardResult run(const QString &path, std::optional<int> itemId, vcard::Version version);

private:
    void collect(const TreeNode *node);
    Contact readRow(const engine::Query &q, const QString &title);

    TreeWorkspace &m_workspace;
    TDM &m_dm;
    VcardResult m_result;
    // Borrowed from the tree's records, in the order the cards are written; the tree must not
    // change during the run.
    std::vector<const TItemRecord *> m_items;
};

void Exporter::collect(const TreeNode *top)
{
    // Tree order, without recursion.
    std::vector<const TreeNode *> stack{top};
    while (!stack.empty()) {
        const TreeNode *node = stack.back();
        stack.pop_back();
        // A node may have no record. One that is left out, protected or not a contact, still has
        // its children visited below.
        if (node->record && node->record->Mode == mode::Contact) {
            if (node->record->HasPassword && !m_workspace.isUnlocked(*node->record, PageKind::Contacts))
                ++m_result.protectedLeftOut;
            else
                m_items.push_back(node->record);
        }
        // Pushed last to first, so the first child is popped next: with children A and B, A and
        // everything under it come out before B.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

// Turns the current row of the query into the columns vcard::write expects, undoing the storage
// forms of Importer::rowValues. Nulls and columns the table lacks are simply absent.
Contact Exporter::readRow(const engine::Query &q, const QString &title)
{
    Contact c;
    c.title = title;
    for (const QString &column : vcard::mappedColumns()) {
        const int index = q.columnIndex(column);
        if (index < 0)
            continue;
        const QVariant value = q.value(index);
        if (value.isNull())
            continue;
        if (column == QLatin1String("Memo"))
            c.columns.insert(column, plainNote(value.toByteArray()));
        else if (isTextBlob(column))
            c.columns.insert(column, decodeText(value.toByteArray()));
        else if (column == QLatin1String("Photo"))
            c.columns.insert(column, value.toByteArray());
        else if (column == QLatin1String("Birthday") || column == QLatin1String("Anniversary")) {
            // Leaves out the creation moment that stands in the column of a contact without a
            // birthday; exported, it would look like a real one.
            if (column == QLatin1String("Birthday")
                && !isGivenBirthday(q, q.columnIndex(QStringLiteral("BirthdayFlag")), index))
                continue;
            c.columns.insert(column, oledate::toDateTime(value.toDouble()).date());
        } else if (value.typeId() == QMetaType::QString)
            c.columns.insert(column, value.toString());
        else
            c.columns.insert(column, int(value.toLongLong()));
    }
    return c;
}

// Selects the items before touching the table, so a refused request runs no query and writes no
// file.
VcardResult Exporter::run(const QString &path, std::optional<int> itemId, vcard::Version version)
{
    TreeState &state = m_workspace.state();
    if (!state.rootNode() || !m_dm.Connection.isOpen()) {
        m_result.error = QStringLiteral("No database is open. Nothing was exported.");
        return m_result;
    }
    if (itemId) {
        const TItemRecord *found = nullptr;
        for (const TItemRecord &r : state.items())
            if (r.ID == *itemId && r.Node)
                found = &r;
        if (!found || found->Mode != mode::Contact) {
            m_result.error = QStringLiteral("There is no contact with ID %1 in the tree. Nothing was exported.").arg(*itemId);
            return m_result;
        }
        // Asking for one protected contact is an error, whereas collect() only counts those it
        // leaves out.
        if (found->HasPassword && !m_workspace.isUnlocked(*found, PageKind::Contacts)) {
            m_result.error = QStringLiteral("The contact %1 is protected by a password. Nothing was exported.").arg(*itemId);
            return m_result;
        }
        m_items.push_back(found);
    } else {
        collect(state.rootNode());
    }
    try {
        // One pass over the table, then the cards in tree order.
        QHash<int, const TItemRecord *> wanted;
        for (const TItemRecord *r : m_items)
            wanted.insert(r->LinkID, r);
        // Finished cards wait here by contact row ID, because the table's order need not be the
        // tree's.
        QHash<int, QByteArray> cards;
        engine::Query q(m_dm.Connection);
        q.setSql(itemId ? QStringLiteral("SELECT * FROM Contacts WHERE ID = ?") : QStringLiteral("SELECT * FROM Contacts"));
        // In the single case m_items holds exactly the item found above, so front() is valid.
        q.open(itemId ? QVariantList{m_items.front()->LinkID} : QVariantList{});
        const int idColumn = q.columnIndex(QStringLiteral("ID"));
        for (; !q.eof(); q.next()) {
            const int id = int(q.integer(idColumn));
            const auto it = wanted.constFind(id);
            // Also passes over the rows of protected contacts, which collect() did not put among
            // the wanted ones.
            if (it == wanted.constEnd() || cards.contains(id))
                continue;
            cards.insert(id, vcard::write(readRow(q, (*it)->Title), version));
        }
        q.close();
        // The whole output is built in memory first, so an Error from the query leaves the target
        // file untouched.
        QByteArray out;
        for (const TItemRecord *r : m_items) {
            const auto card = cards.constFind(r->LinkID);
            // An item whose row is missing becomes a problem line; the other contacts are still
            // written.
            if (card == cards.constEnd()) {
                m_result.problems << QStringLiteral("The contact \"%1\" has no contact row; left out").arg(r->Title);
                continue;
            }
            out += *card;
            ++m_result.contacts;
        }
        QString error;
        if (!outputfile::write(path, out, &error)) {
            m_result.error = error;
            // The cards were counted while they were joined, but none reached the file.
            m_result.contacts = 0;
        }
    } catch (const Error &e) {
        m_result.error = e.message() + QStringLiteral(" Nothing was exported.");
        m_result.contacts = 0;
    }
    return m_result;
}

} // namespace

QString importSummary(const VcardResult &result)
{
    // Does not mention result.error, so callers should check ok() before showing this text.
    QString text = QStringLiteral("%1 contacts imported, %2 fields without a place").arg(result.contacts).arg(result.unplaced);
    if (result.shortened > 0)
        text += QStringLiteral(", %1 values shortened").arg(result.shortened);
    return text;
}

QString exportSummary(const VcardResult &result)
{
    QString text = QStringLiteral("%1 contacts exported").arg(result.contacts);
    if (result.protectedLeftOut > 0)
        text += QStringLiteral(", %1 protected contacts left out").arg(result.protectedLeftOut);
    return text;
}

VcardResult importVcard(TreeWorkspace &workspace, const QString &path, int parentId,
                        const std::function<void(int, int)> &progress)
{
    // A new object for each call, so counts start at zero.
    return Importer(workspace).run(path, parentId, progress);
}

VcardResult exportVcard(TreeWorkspace &workspace, const QString &path, std::optional<int> itemId, vcard::Version version)
{
    return Exporter(workspace).run(path, itemId, version);
}

} // namespace kp::contacts
