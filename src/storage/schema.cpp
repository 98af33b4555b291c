/*
 * Holds the layout of the database's tables as text in the Jet dialect. The create table
 * statements are the single source: columnNames() reads its answer out of them, so a column added
 * to a statement shows up there without a second list to maintain. Table names are matched
 * exactly, case included, and an unknown one throws from createTableStatement() and therefore from
 * columnNames() too.
 */
#include "storage/schema.h"

#include "core/errors.h"

namespace kp::schema {

const QStringList &tableNames()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid. A
    // name added here also needs a branch in createTableStatement().
    static const QStringList names = {
        QStringLiteral("Items"), QStringLiteral("Notes"), QStringLiteral("Contacts"),
        QStringLiteral("Alarms"), QStringLiteral("Links"), QStringLiteral("Plans"),
    };
    return names;
}

const QStringList &tablesOfEveryLayout()
{
    // Plans came with the layout of version 1 (migration.h).
    static const QStringList names = [] {
        // Starts from the full list, so a table added to tableNames() counts as present in every
        // layout unless it is removed here as well.
        QStringList all = tableNames();
        all.removeAll(QStringLiteral("Plans"));
        return all;
    }();
    return names;
}

QStringList columnNames(const QString &table)
{
    // "create table T (A type, [B] type(n), ...)": no width holds a comma.
    const QString statement = createTableStatement(table);
    // The first opening and the last closing parenthesis enclose the whole column list; those of
    // widths such as text(32) lie between them and stay in it.
    const qsizetype open = statement.indexOf(QLatin1Char('('));
    const QString list = statement.mid(open + 1, statement.lastIndexOf(QLatin1Char(')')) - open - 1);
    QStringList names;
    for (const QString &declaration : list.split(QLatin1Char(','))) {
        // The name is whatever precedes the first space, so a column name may not contain one,
        // even in brackets. " [Password] text(32)" is trimmed, gives "[Password]", and loses its
        // brackets below to become "Password".
        QString name = declaration.trimmed().section(QLatin1Char(' '), 0, 0);
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        names.append(name);
    }
    return names;
}

QString createTableStatement(const QString &table)
{
    // OwnerID and ID appear in each of the six statements: the primary index is built on ID, and
    // the search index's row counts on the OwnerID of Items, Notes, Contacts and Links.
    if (table == QLatin1String("Items"))
        return QStringLiteral(
            "create table Items (ID counter, [Password] text(32), Title text(255), "
            "CreationDate datetime, ModificationDate datetime, Comment longbinary, "
            "Mode integer, State integer, Flags integer, FileName text(255), "
            "[File] longbinary, OwnerID integer, LinkID integer)");
    if (table == QLatin1String("Notes"))
        return QStringLiteral("create table Notes (ID counter, [Memo] longbinary, OwnerID integer)");
    if (table == QLatin1String("Contacts"))
        return QStringLiteral(
            "create table Contacts (ID counter, FirstName text(255), MiddleName text(255), "
            "LastName text(255), Nickname text(255), Gender integer, Birthday date, "
            "Family text(255), Saluation integer, Suffix integer, PhotoType integer, "
            "Photo longbinary, [Memo] longbinary, PersonalAddress text(255), "
            "PersonalPhone text(255), PersonalMobile text(255), PersonalWeb text(255), "
            "PersonalEmail text(255), PersonalICQ text(255), PersonalMemo longbinary, "
            "Company text(255), Department text(255), [Position] text(255), "
            "BusinessAddress text(255), BusinessPhone text(255), BusinessMobile text(255), "
            "BusinessWeb text(255), BusinessEmail text(255), BusinessFax text(255), "
            "BusinessMemo longbinary, Personal01 text(255), Personal02 text(255), "
            "Personal01Type integer, Personal02Type integer, Business01 text(255), "
            "Business02 text(255), Business01Type integer, Business02Type integer, "
            "NamePrefix text(32), NameSuffix text(32), BirthdayFlag yesno, "
            "PersonalCity text(64), PersonalState text(64), PersonalZIP text(32), "
            "PersonalCountry text(64), BusinessCity text(64), BusinessState text(64), "
            "BusinessZIP text(32), BusinessCountry text(64), Personal03 text(255), "
            "Personal04 text(255), Personal03Type integer, Personal04Type integer, "
            "Business03 text(255), Business04 text(255), Business03Type integer, "
            "Business04Type integer, ContactType integer, Spouse text(128), "
            "Children text(128), Anniversary date, OwnerID integer)");
    // StartTime is declared as time here but as date in Plans, so the same column name has a
    // different Jet type in each table.
    if (table == QLatin1String("Alarms"))
        return QStringLiteral(
            "create table Alarms ([ID] counter, [On] yesno, [StartDate] date, "
            "[FinishDate] date, [StartTime] time, [FinishTime] time, [Interval] integer, "
            "[Before] integer, [Days] integer, [ActionType] integer, "
            "[ActionTarget] text(255), [Memo] longbinary, [OwnerID] integer)");
    if (table == QLatin1String("Links"))
        return QStringLiteral(
            "create table Links (ID counter, Link text(255), [Memo] longbinary, OwnerID integer)");
    // The presence of a table with exactly this name tells layout 1 from layout 0 in a file
    // without a version stamp.
    if (table == QLatin1String("Plans"))
        return QStringLiteral(
            "create table Plans ([ID] counter, [OwnerID] integer, [Key] text(40), "
            "[StartTime] date, [EndTime] date, [Notes] longbinary, [Subject] text(255), "
            "[Color] integer, [Image] longbinary, [Caption] yesno, [Recurrency] text(255), "
            "[Resource] longbinary, [MinTime] date, [MaxTime] date)");
    throw Error(QStringLiteral("Unknown table ") + table);
}

QString primaryIndexStatement(const QString &table)
{
    // SQLite has no "with primary", so this must go through the Jet translation. The table name is
    // inserted unquoted and unchecked: an unknown one does not throw here, unlike in
    // createTableStatement().
    return QStringLiteral("create index PrimaryIndex on ") + table
        + QStringLiteral(" (ID) with primary");
}

} // namespace kp::schema
