/*
 * Holds the table of what can be searched and the text comparison helpers, and hands the search
 * itself to matcher::find. A Result carries only a source and a column number, which are looked up
 * in the list from sources(), so that list's order gives stored results their meaning. The
 * comparison helpers share matcher::indexOfFolded.
 */
#include "search/search.h"

#include "search/index.h"
#include "search/matcher.h"
#include "storage/datamodule.h"

#include <algorithm>

namespace kp::search {
namespace {

SourceColumn plain(const char *column) { return {QString::fromLatin1(column), QString(), false}; }
SourceColumn onTab(const char *column, const char *tab)
{
    return {QString::fromLatin1(column), QString::fromLatin1(tab), true};
}
SourceColumn control(const char *column) { return {QString::fromLatin1(column), QString(), true}; }

// Entries must stand in the order of the Source values, because Result indexes the list with
// int(source). Columns count by position too: in Contacts, column 3 is PersonalAddress, and
// inserting one before it would shift every later number.
QList<SourceEntry> makeSources()
{
    const char *const general = "General", *const home = "Home", *const work = "Work";
    return {
        {Source::Items, QStringLiteral("Items"), {plain("Title"), plain("Comment")}},
        {Source::Notes, QStringLiteral("Notes"), {control("Memo")}},
        {Source::Contacts,
         QStringLiteral("Contacts"),
         {onTab("FirstName", general),      onTab("MiddleName", general),
          onTab("LastName", general),       onTab("PersonalAddress", home),
          onTab("PersonalPhone", home),     onTab("PersonalWeb", home),
          onTab("PersonalEmail", home),     onTab("PersonalICQ", home),
          onTab("Company", work),           onTab("Department", work),
          onTab("Position", work),          onTab("BusinessAddress", work),
          onTab("BusinessPhone", work),     onTab("BusinessWeb", work),
          onTab("BusinessEmail", work),     onTab("BusinessFax", work),
          plain("Memo"),                    plain("Nickname"),
          onTab("PersonalMobile", home),    onTab("BusinessMobile", work),
          onTab("Personal01", home),        onTab("Personal02", home),
          onTab("Business01", work),        onTab("Business02", work),
          onTab("PersonalMemo", home),      plain("BusinessMemo"),
          onTab("PersonalCity", home),      onTab("PersonalState", home),
          onTab("PersonalZIP", home),       onTab("PersonalCountry", home),
          onTab("BusinessCity", work),      onTab("BusinessState", work),
          onTab("BusinessZIP", work),       onTab("BusinessCountry", work),
          onTab("Family", home),            onTab("Personal03", home),
          onTab("Personal04", home),        onTab("Business03", work),
          onTab("Business04", work)}},
        {Source::Alarms, QStringLiteral("Alarms"), {}},
        {Source::Links, QStringLiteral("Links"), {control("Link"), control("Memo")}},
    };
}

} // namespace

const QList<SourceEntry> &sources()
{
    // Built on the first call and kept until the program ends, so references and iterators into it
    // stay valid.
    static const QList<SourceEntry> list = makeSources();
    return list;
}

QString Result::tableName() const { return sources().at(int(source)).table; }

QString Result::columnName() const
{
    const QList<SourceColumn> &columns = sources().at(int(source)).columns;
    // An out-of-range column gives a null string; for Alarms, whose column list is empty, that is
    // every column.
    return column >= 0 && column < columns.size() ? columns.at(column).column : QString();
}

bool containsFolded(const QString &text, const QString &needle)
{
    return !needle.isEmpty() && matcher::indexOfFolded(text, needle, 0) >= 0;
}

QList<Occurrence> occurrences(const QString &text, const QString &needle)
{
    QList<Occurrence> found;
    if (needle.isEmpty())
        return found;
    const int length = int(needle.size());
    // Resuming at the end of the last match keeps occurrences from overlapping: "aa" in "aaaa"
    // gives positions 0 and 2, not 1. The empty needle is turned away above because its length of
    // 0 would never move the search forward.
    for (qsizetype at = matcher::indexOfFolded(text, needle, 0); at >= 0;
         at = matcher::indexOfFolded(text, needle, at + length))
        found.append({int(at), length});
    return found;
}

QList<Result> find(TDM &dm, const QString &text, const Progress &progress)
{
    // An empty text or a closed connection gives no results, and progress is never called.
    if (text.isEmpty() || !dm.Connection.isOpen())
        return {};
    return matcher::find(dm.Connection, text, progress);
}

} // namespace kp::search
