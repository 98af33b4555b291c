/*
 * Turns a separated-value text into contact items in the database and the tree. readFile() decodes
 * the text and cuts its header; parseMap() or autoPairs() then match header positions with
 * positions in targets(). importContacts() hands both to an Importer, which converts each record
 * completely before writing it, and commits in batches. New tree nodes wait in a list until their
 * batch has committed, so the tree does not run ahead of the database.
 */
#include "contacts/csvimport.h"

#include "contacts/contactcard.h"
#include "core/errors.h"
#include "core/oledate.h"
#include "core/userfile.h"
#include "notes/notebody.h"
#include "storage/datamodule.h"
#include "storage/transaction.h"
#include "tree/itemwriter.h"
#include "tree/workspace.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

#include <utility>

namespace kp::contacts::csv {
namespace {

// Contacts per transaction: one commit for many rows, and a kill loses at most these.
constexpr int BatchSize = 1000;

const QString Imported = QStringLiteral("Imported");

// Keeps a table on the row it stood on: the page shown may be bound to it.
class KeepRow {
public:
    // An ID of 0 means there is nothing to restore: the table was closed, or an edit was under
    // way.
    explicit KeepRow(engine::Table &table)
        : m_table(table), m_id(table.isOpen() && !table.isEditing() ? table.integer(QStringLiteral("ID")) : 0)
    {
    }
    ~KeepRow()
    {
        // Runs on an exception too. A table that has since been closed or is being edited is left
        // where it is.
        if (m_id != 0 && m_table.isOpen() && !m_table.isEditing())
            m_table.locate(m_id);
    }
    KeepRow(const KeepRow &) = delete;
    KeepRow &operator=(const KeepRow &) = delete;

private:
    engine::Table &m_table;
    qint64 m_id;
};

// A node without a parent counts as a folder, so a node that fails this test has a parent to fall
// back on.
bool isFolderNode(const TreeNode *node) { return !node->parent || node->record->isFolder(); }

// A value a column takes, converted before anything of its contact is written.
struct Value {
    // A position in targets(); the kind found there tells whether value holds a text, a qint64 or
    // an OLE date as a double.
    int target = 0;
    QVariant value;
};

// Tries the ISO forms first, then the locale's. Writes *time only when the text matched a form
// with a time, so the caller has to preset it.
std::optional<QDate> parseDate(const QString &text, const QLocale &locale, QTime *time)
{
    // A plain ISO date such as "2024-03-05" has 10 characters and would also parse here, as
    // midnight; the length test leaves it to the date-only step below.
    if (const QDateTime dt = QDateTime::fromString(text, Qt::ISODate); dt.isValid() && text.size() > 10) {
        *time = dt.time();
        return dt.date();
    }
    if (const QDate d = QDate::fromString(text, Qt::ISODate); d.isValid())
        return d;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QStringList dateForms{locale.dateFormat(type)};
        QStringList dateTimeForms{locale.dateTimeFormat(type)};
        // A short form's two-digit year also reads four digits (1/15/1980 for M/d/yy).
        static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
        // The four-digit form goes in front: M/d/yy becomes M/d/yyyy, then M/d/yy. "1/15/1980"
        // matches the first, "1/15/80" falls through to the second. A form that already has yyyy
        // stays single.
        for (QStringList *forms : {&dateForms, &dateTimeForms}) {
            QString wide = forms->first();
            wide.replace(twoDigitYear, QStringLiteral("yyyy"));
            if (wide != forms->first())
                forms->prepend(wide);
        }
        for (const QString &form : dateForms)
            if (const QDate d = locale.toDate(text, form); d.isValid())
                return d;
        for (const QString &form : dateTimeForms)
            if (const QDateTime dt = locale.toDateTime(text, form); dt.isValid()) {
                *time = dt.time();
                return dt.date();
            }
    }
    return std::nullopt;
}

// Address books write a missing date as zeros ("0/0/00", "00.00.0000"): no date.
bool isZeroDate(const QString &text)
{
    // A text without digits, such as "n/a", is not a zero date, so it goes on to be parsed and
    // reported.
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (c != u'0')
                return false;
            digit = true;
        }
    }
    return digit;
}

// One run of an import. It keeps references to the file, pairs and options, which must outlive it,
// and carries the position and result from batch to batch.
class Importer {
public:
    Importer(TreeWorkspace &workspace, const File &file, const std::vector<Pair> &pairs, const Options &options)
        : m_workspace(workspace), m_dm(workspace.dm()), m_file(file), m_pairs(pairs), m_options(options)
    {
    }
    Result run();

private:
    struct Planned {
        TItemRecord record;
    };
    // Fills values with what the pairs take from one record. On false, m_result.error is set and
    // nothing of that contact has been written.
    bool convert(const QStringList &fields, int line, std::vector<Value> &values);
    void write(const std::vector<Value> &values);
    QString stopped(int line, const QString &why) const
    {
        // The name and the reason go in with a single arg() call, so a "%3" within a file name is
        // not taken for a placeholder.
        return QStringLiteral("The import stopped at line %1 of \"%2\": %3")
            .arg(line)
            .arg(userfile::displayName(m_file.path), why);
    }

    TreeWorkspace &m_workspace;
    TDM &m_dm;
    const File &m_file;
    const std::vector<Pair> &m_pairs;
    const Options &m_options;
    Result m_result;
    TreeNode *m_parent = nullptr;
    // The position for the next contact; read from the database once, then counted up here.
    int m_position = 0;
    // The most characters a title may have; 0 or less means no cut.
    int m_titleWidth = 0;
    // Contacts written in the current batch that the tree does not show yet.
    std::vector<TItemRecord> m_planned;
    // The last node added after a commit; stays null while no contact has been stored.
    TreeNode *m_last = nullptr;
};

bool Importer::convert(const QStringList &fields, int line, std::vector<Value> &values)
{
    values.clear();
    const std::vector<Target> &all = targets();
    for (const Pair &pair : m_pairs) {
        // A record may have fewer fields than the header. With three fields, a pair for source 5
        // is passed over and its column is not set.
        if (pair.source < 0 || pair.source >= fields.size() || pair.target < 0 || pair.target >= int(all.size()))
            continue;
        const QString &text = fields.at(pair.source);
        const Target &target = all[size_t(pair.target)];
        switch (target.kind) {
        case Kind::String:
            values.push_back({pair.target, text});
            break;
        case Kind::Integer: {
            // An empty field leaves the column as a new contact has it.
            if (text.trimmed().isEmpty())
                break;
            bool ok = false;
            // A number too large for 64 bits also clears ok, so it stops the import and is not
            // stored cut down.
            const qint64 n = text.trimmed().toLongLong(&ok, 10);
            if (!ok) {
                m_result.error = stopped(line, QStringLiteral("\"%1\" is not a whole number for \"%2\".")
                                                   .arg(text, target.name));
                return false;
            }
            values.push_back({pair.target, n});
            break;
        }
        case Kind::Date: {
            // An empty date leaves the birthday unset, as does one of zeros.
            if (text.trimmed().isEmpty() || isZeroDate(text))
                break;
            const std::optional<double> date = readDate(text.trimmed(), m_options.locale);
            if (!date) {
                m_result.error = stopped(line, QStringLiteral("\"%1\" is not a date for \"%2\".").arg(text, target.name));
                return false;
            }
            values.push_back({pair.target, *date});
            break;
        }
        }
    }
    return true;
}

void Importer::write(const std::vector<Value> &values)
{
    const std::vector<Target> &all = targets();
    QString first, last;
    // When two pairs fill the same name, the later one counts for the title.
    for (const Value &v : values) {
        const QString &column = all[size_t(v.target)].column;
        if (column == QLatin1String("FirstName"))
            first = v.value.toString();
        else if (column == QLatin1String("LastName"))
            last = v.value.toString();
    }
    // Entry 0 is the empty current text. "Ann" and "Lee" put "Ann Lee" at 2; "Ann" alone gives
    // just "" and "Ann", so 1 is the name; without names the size is 1 and the title is
    // "Imported".
    const QStringList choices = displayAsChoices(QString(), first, QString(), last);
    // First and last name ("Ann Lee") when both are there, else the one that is.
    QString title = !first.isEmpty() && !last.isEmpty() ? choices.at(2) : choices.size() > 1 ? choices.at(1) : Imported;
    // The names stay whole in the contact; only the tree's title is cut to what fits.
    if (m_titleWidth > 0) {
        // The limit counts characters while cut counts UTF-16 units, so a surrogate pair advances
        // cut by two and is never split. With a limit of 3, a letter, an emoji and two letters
        // keep the first three characters, which is cut = 4.
        qsizetype cut = 0;
        for (int n = 0; cut < title.size() && n < m_titleWidth; ++n)
            cut += title.at(cut).isHighSurrogate() && cut + 1 < title.size() && title.at(cut + 1).isLowSurrogate() ? 2 : 1;
        title.truncate(cut);
    }

    // The tree's own copy of the item, completed with its two IDs after the write and kept until
    // the commit.
    TItemRecord r;
    r.OwnerID = m_parent->record->ID;
    r.Mode = mode::Contact;
    r.Title = title;
    r.Flags = m_position;
    NewItem item{r.OwnerID, r.Mode, r.Title, r.Flags, 0, &m_dm.ContactsTable, [&](engine::Table &t) {
                     for (const Value &v : values) {
                         // The branch for the column "Memo" has to stay ahead of the suffix test,
                         // which it would match too and then be stored as plain text.
                         const Target &target = all[size_t(v.target)];
                         if (target.kind == Kind::Date) {
                             t.setDateTime(target.column, v.value.toDouble());
                             // convert() passes on no value for an empty or zero date, so the flag
                             // is set only along with a real birthday.
                             if (target.column == QLatin1String("Birthday"))
                                 t.setBoolean(QStringLiteral("BirthdayFlag"), true);
                         } else if (target.kind == Kind::Integer) {
                             t.setInteger(target.column, v.value.toLongLong());
                         } else if (target.column == QLatin1String("Memo")) {
                             // The rich-text note of the card, stored as a note's body is.
                             const QString text = v.value.toString();
                             if (!text.isEmpty())
                                 t.setBlob(target.column, notebody::storeText(text));
                         } else if (target.column.endsWith(QLatin1String("Memo"))) {
                             // The card's plain-text notes keep UTF-8.
                             const QString text = v.value.toString();
                             if (!text.isEmpty())
                                 t.setBlob(target.column, text.toUtf8());
                         } else {
                             t.setText(target.column, v.value.toString());
                         }
                     }
                 }};
    item.flagsAfterSiblings = true;
    r.ID = writeNewItem(m_dm, item);
    // Needs the contacts table to stand on the row just written; moving it before this line would
    // link the item to another contact.
    r.LinkID = int(m_dm.ContactsTable.integer(QStringLiteral("ID")));
    // Reached only when the write went through, so a contact that fails uses up no position.
    ++m_position;
    m_planned.push_back(r);
}

Result Importer::run()
{
    TreeState &state = m_workspace.state();
    TreeNode *at = m_options.at ? m_options.at : state.rootNode();
    if (!at || !m_dm.Connection.isOpen()) {
        m_result.error = QStringLiteral("No database is open. Nothing was imported.");
        return m_result;
    }
    // An item that is no folder takes the new contacts beside it, under its own parent.
    m_parent = isFolderNode(at) ? at : at->parent;
    m_titleWidth = m_dm.ItemsTable.textWidth(QStringLiteral("Title"));
    // Has to come before the KeepRow below, which remembers a row only of an open table.
    m_dm.ContactsTable.open();
    const int image = m_workspace.pages().imageFor(mode::Contact);
    Records records(m_file.text, m_file.header.separator);
    QStringList fields;
    // The reader starts at the top of the text, so the header is read once more here just to get
    // past it.
    records.next(fields); // the header
    bool more = true;
    bool first = true;
    std::vector<Value> values;
    {
        // The inner block ends before the tree is expanded and a node selected, so both tables are
        // back on their rows by then.
        const KeepRow items(m_dm.ItemsTable), contacts(m_dm.ContactsTable);
        while (more && m_result.ok()) {
            int line = 0;
            try {
                engine::Transaction transaction(m_dm.Connection);
                // Only the first batch looks up the position. With 3 nodes shown and 5 as the next
                // stored position, numbering starts at 5, and later batches count on from
                // m_position.
                if (first) {
                    // Read under the write lock: after every stored sibling and every node shown.
                    m_position = std::max(int(m_parent->children.size()),
                                          nextSiblingPosition(m_dm, m_parent->record->ID));
                    first = false;
                }
                int count = 0;
                // A bad record leaves this loop but not the transaction, so the contacts before it
                // are still committed. With 1500 records and a bad date in the 1200th, the first
                // batch stores 1000, the second 199, and imported is 1199.
                while (count < BatchSize) {
                    // With exactly 1000 records the first batch fills up without seeing the end; a
                    // second one then finds no record and commits nothing new.
                    if (!records.next(fields)) {
                        more = false;
                        break;
                    }
                    line = records.line();
                    if (!convert(fields, line, values))
                        break;
                    try {
                        write(values);
                    } catch (const Error &e) {
                        // That contact is undone whole (its own savepoint); those before stay.
                        m_result.error = stopped(line, e.message());
                        break;
                    }
                    ++count;
                }
                // The tree shows the contacts once they are stored: a COMMIT that fails shows none.
                m_dm.Connection.whenCommitted(
                    [this, &commands = m_workspace.commands(), planned = std::move(m_planned), image] {
                        for (const TItemRecord &r : planned)
                            m_last = commands.addStored(m_parent, r, image);
                    });
                // Lets the next batch start from an empty list, whatever the move left behind.
                m_planned.clear();
                transaction.commit();
                // Counted after the commit, so a batch whose commit throws adds nothing.
                m_result.imported += count;
            } catch (const Error &e) {
                // Replaces a message already set for a record of this batch, as here the batch
                // itself failed. The error also ends the outer loop.
                m_result.error = QStringLiteral("The import stopped: %1").arg(e.message());
            }
        }
    }
    // Set only by the commit callback, so an import that stored nothing neither expands the folder
    // nor changes the selection.
    if (m_last) {
        m_parent->expanded = true;
        emit m_workspace.events().expansionChanged(m_parent);
        if (m_options.selectImported)
            m_workspace.selectNode(m_last);
    }
    return m_result;
}

} // namespace

const std::vector<Target> &targets()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    // Pairs and values refer to its entries by position.
    static const std::vector<Target> list = [] {
        const std::pair<const char *, const char *> strings[] = {
            {"First Name", "FirstName"},
            {"Middle Name", "MiddleName"},
            {"Last Name", "LastName"},
            {"Birthday", "Birthday"},
            {"Notes", "Memo"},
            {"Home Street", "PersonalAddress"},
            {"Home City", "PersonalCity"},
            {"Home State", "PersonalState"},
            {"Home Postal Code", "PersonalZIP"},
            {"Home Country", "PersonalCountry"},
            {"Home Phone", "PersonalPhone"},
            {"Mobile Phone", "PersonalMobile"},
            {"Web Page", "PersonalWeb"},
            {"E-mail Address", "PersonalEmail"},
            {"ICQ", "PersonalICQ"},
            {"Personal Notes", "PersonalMemo"},
            {"Company", "Company"},
            {"Department", "Department"},
            {"Job Title", "Position"},
            {"Business Street", "BusinessAddress"},
            {"Business City", "BusinessCity"},
            {"Business State", "BusinessState"},
            {"Business Postal Code", "BusinessZIP"},
            {"Business Country", "BusinessCountry"},
            {"Business Phone", "BusinessPhone"},
            {"Business Mobile", "BusinessMobile"},
            {"Business Web", "BusinessWeb"},
            {"Business E-mail", "BusinessEmail"},
            {"Business Fax", "BusinessFax"},
            {"Business Notes", "BusinessMemo"},
            {"Spouse", "Spouse"},
            {"Children", "Children"},
        };
        std::vector<Target> out;
        // The kind follows from the column: "Birthday" is a date, the others are texts.
        for (const auto &[name, column] : strings)
            out.push_back({QString::fromLatin1(name), QString::fromLatin1(column),
                           qstrcmp(column, "Birthday") == 0 ? Kind::Date : Kind::String});
        return out;
    }();
    return list;
}

int targetIndex(const QString &name)
{
    // The first loop goes through all shown names before the second tries a column name. "Job
    // Title" and "Position" both give 18.
    const std::vector<Target> &all = targets();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name)
            return int(i);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].column == name)
            return int(i);
    return -1;
}

QString pairLabel(const QString &sourceName, int target)
{
    // A target of -1 becomes a huge index, for which at() throws; callers must pass a valid
    // position.
    return sourceName + QStringLiteral(" -> ") + targets().at(size_t(target)).name;
}

std::vector<Pair> autoPairs(const QStringList &sources, const std::vector<Pair> &pairs)
{
    std::vector<Pair> made;
    const std::vector<Target> &all = targets();
    // Looks at the given pairs and the new ones, but only at their sources. Two columns both
    // called "Company" are therefore both paired with target 16.
    auto paired = [&](int source) {
        for (const std::vector<Pair> *list : {&pairs, static_cast<const std::vector<Pair> *>(&made)})
            for (const Pair &p : *list)
                if (p.source == source)
                    return true;
        return false;
    };
    // Records keeps at most MaxFields fields, so a later source would never get a value.
    for (int s = 0; s < sources.size() && s < MaxFields; ++s)
        for (size_t t = 0; t < all.size(); ++t)
            if (sources.at(s) == all[t].name && !paired(s))
                made.push_back({s, int(t)});
    return made;
}

std::optional<double> readDate(const QString &text, const QLocale &locale)
{
    // Midnight stands for a date without a time: "1980-01-15" gives 29235, and noon on that day
    // 29235.5.
    QTime time(0, 0);
    const std::optional<QDate> date = parseDate(text, locale, &time);
    if (!date)
        return std::nullopt;
    return oledate::fromDateTime(QDateTime(*date, time));
}

File readFile(const QString &path, QChar separator)
{
    File file;
    file.path = path;
    file.text = decode(userfile::read(path));
    file.header = readHeader(file.text);
    // A null separator means that the one readHeader() found is kept.
    if (!separator.isNull() && separator != file.header.separator) {
        file.header.separator = separator;
        // Cuts the header again from the start of the text, as the names read before were split at
        // the other separator.
        Records(file.text, separator).next(file.header.names);
    }
    return file;
}

Result importContacts(TreeWorkspace &workspace, const File &file, const std::vector<Pair> &pairs,
                      const Options &options)
{
    return Importer(workspace, file, pairs, options).run();
}

std::vector<Pair> parseMap(const QString &map, const QStringList &sources)
{
    if (map.trimmed().compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return autoPairs(sources, {});
    std::vector<Pair> pairs;
    // Empty parts are dropped, so a closing ";" does no harm and an empty map gives no pairs.
    for (const QString &part : map.split(u';', Qt::SkipEmptyParts)) {
        // The last "=" divides the part, so a source name may contain one: "a=b=Company" pairs the
        // column "a=b".
        const qsizetype eq = part.lastIndexOf(u'=');
        if (eq < 0)
            throw Error(QStringLiteral("\"%1\" pairs nothing: write Source=Target").arg(part));
        const QString source = part.first(eq).trimmed();
        const QString target = part.sliced(eq + 1).trimmed();
        const int t = targetIndex(target);
        if (t < 0)
            throw Error(QStringLiteral("No contact field is called \"%1\"").arg(target));
        // Takes the first column of that name no earlier part has used. With two columns "Phone"
        // at 0 and 1, "Phone=Home Phone;Phone=Business Phone" pairs 0 with 10 and 1 with 24; a
        // third "Phone" throws.
        int s = -1;
        for (int i = 0; i < sources.size() && i < MaxFields && s < 0; ++i)
            if (sources.at(i) == source
                && std::none_of(pairs.begin(), pairs.end(), [i](const Pair &p) { return p.source == i; }))
                s = i;
        if (s < 0)
            throw Error(QStringLiteral("The file has no column \"%1\" left to pair").arg(source));
        pairs.push_back({s, t});
    }
    return pairs;
}

} // namespace kp::contacts::csv
