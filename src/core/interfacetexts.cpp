/*
 * Keeps the message texts by key, starting from one fixed English table, and a process-wide
 * pointer to the set in use. That table feeds both keys(), which needs its order, and
 * resetToEnglish(), which fills the hash behind text(). Replacements come in one at a time through
 * setText(), and install() makes a set visible to callers of current().
 */
#include "core/interfacetexts.h"

#include <utility>

namespace kp {
namespace {
// Key and English text, in reading order. A leading space is part of the text.
const std::pair<const char *, const char *> englishTexts[] = {
    {"NotesString", "Notes"},
    {"ContactsString", "Contacts"},
    {"AlarmsString", "Calendar"},
    {"LinksString", "Bookmarks"},
    {"ErrorString", "Error"},
    {"WarningString", "Warning"},
    {"InformationString", "Information"},
    {"QuestionString", "Question"},
    {"VersionString", "Version"},
    {"BuildString", "Build"},
    {"CopyrightString", "Copyright"},
    {"ItemAbsentString", "Bad item!"},
    {"RecordAbsentString", "Bad record!"},
    {"DeleteQueryString", "Delete selected node?"},
    {"NoAlarmsString", "There are no alarms."},
    {"TrashString", "Recycle Bin"},
    {"SearchingString", "Searching..."},
    {"FoundString", " items."},
    {"CloseString", "Close"},
    {"StringNotFoundString", "Cannot find string."},
    {"ActualAlarmsString", "Alarms"},
    {"FromString", "from"},
    {"FileExistsString", "File already exists. Overwrite?"},
    {"DateOfCreationString", "Date of creation"},
    {"NumberOfDocumentsString", "Number of documents"},
    {"AccessDeniedString", "Access denied"},
    {"SuccessBackupString", "The backup is complete."},
    {"SuccessRestoreString", "The restore is complete."},
    {"SuccessCompressString", "Database was compressed."},
    {"TodayString", "Today"},
    {"RecycleBinString", "Recycle Bin"},
    {"CalendarFilesString", "iCalendar files (*.ics)"},
    {"ImportingString", "Importing..."},
    {"PlansImportedString", "%1 plans imported"},
    {"PlansExpandedString", "%1 repeating events expanded into %2 plans"},
    {"PlansExportedString", "%1 plans exported"},
    {"VcardFilterString", "vCard files (*.vcf *.vcard);;All files (*)"},
    {"VcardReadingString", "Reading the contacts..."},
    {"VcardImportedString", "%1 contacts imported, %2 fields without a place"},
    {"VcardShortenedString", ", %1 values shortened to fit"},
    {"VcardExportedString", "%1 contacts exported"},
    {"VcardProtectedString", ", %1 protected contacts left out"},
    // The note imports: the progress window's label while each runs, and a file of another kind.
    {"TreePadImportString", "Import of TreePad file..."},
    {"KeyNoteImportString", "Import of KeyNote file..."},
    {"BadFormatString", "Bad format!"},
};
} // namespace

InterfaceTexts::InterfaceTexts() { resetToEnglish(); }

const QStringList &InterfaceTexts::keys()
{
    // Built once, on the first call, and shared from then on. The order comes from the table
    // because a QHash keeps none: NotesString is first, BadFormatString last.
    static const QStringList list = [] {
        QStringList l;
        for (const auto &[key, text] : englishTexts)
            l.append(QString::fromLatin1(key));
        return l;
    }();
    return list;
}

namespace {
// Not owned: whoever installs a set must replace it or take it away before destroying it, or
// current() returns a dangling reference.
const InterfaceTexts *installedTexts = nullptr;
}

const InterfaceTexts &InterfaceTexts::current()
{
    // Made on the first call even when another set is installed, and const, so replaced texts
    // never reach this fallback.
    static const InterfaceTexts english;
    return installedTexts ? *installedTexts : english;
}

const InterfaceTexts *InterfaceTexts::installed() { return installedTexts; }
void InterfaceTexts::install(const InterfaceTexts *texts) { installedTexts = texts; }

// A key outside the table is stored as well. An empty value stays an empty text, which text()
// can't tell from a missing key.
void InterfaceTexts::setText(const QString &key, const QString &value) { m_texts[key] = value; }

void InterfaceTexts::resetToEnglish()
{
    // Without this, keys that setText() added outside the table would survive, since the inserts
    // below overwrite only the table's own.
    m_texts.clear();
    for (const auto &[key, text] : englishTexts)
        m_texts.insert(QString::fromLatin1(key), QString::fromLatin1(text));
}

} // namespace kp
