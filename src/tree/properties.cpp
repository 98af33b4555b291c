#include "tree/properties.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "core/interfacetexts.h"
#include "core/oledate.h"
#include "core/outputfile.h"
#include "core/prompts.h"
#include "storage/datamodule.h"
#include "tree/passwords.h"
#include "tree/workspace.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace kp {
namespace {

const QString titleColumn = QStringLiteral("Title");
const QString commentColumn = QStringLiteral("Comment");
const QString passwordColumn = QStringLiteral("Password");
const QString fileNameColumn = QStringLiteral("FileName");
const QString fileColumn = QStringLiteral("File");

// A Unicode noncharacter: never typed, never part of a stored password.
constexpr char16_t placeholderChar = 0xFDD0;
constexpr int placeholderLength = 8;

// The locale's long time format (with seconds) without its time-zone name.
QString timeFormatWithoutZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

} // namespace

// On Linux "*.*" would hide files without a dot in their names.
const QString ItemProperties::fileFilter = QStringLiteral("All files (*)");

ItemProperties::ItemProperties(TreeWorkspace &workspace, TItemRecord &record,
                               const InterfaceTexts &texts)
    : m_workspace(workspace), m_record(record), m_texts(texts)
{
}

QString ItemProperties::placeholder() { return QString(placeholderLength, QChar(placeholderChar)); }

QString ItemProperties::typedText(const QString &box)
{
    if (box == placeholder())
        return box;
    QString text = box;
    text.remove(QChar(placeholderChar));
    return text;
}

QString ItemProperties::creationDateText(const QVariant &oleDate, const InterfaceTexts &texts)
{
    QString label = texts.text(QStringLiteral("DateOfCreationString")) + QStringLiteral(": ");
    if (oleDate.isNull())
        return label;
    const QDateTime when = oledate::toDateTime(oleDate.toDouble());
    const QLocale locale;
    return label + locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

engine::Table &ItemProperties::itemRow()
{
    engine::Table &t = m_workspace.dm().ItemsTable;
    if (m_record.ID <= 0 || !t.isOpen() || !t.locate(m_record.ID))
        throw Error(m_texts.text(QStringLiteral("RecordAbsentString")));
    return t;
}

void ItemProperties::reportError(const QString &text) const
{
    Prompts::current().message(m_texts.error(), text, MessageIcon::Error);
}

bool ItemProperties::writeItemRow(const std::function<void(engine::Table &)> &change)
{
    try {
        engine::Transaction transaction(m_workspace.dm().Connection);
        engine::RowEdit edit(itemRow());
        change(edit.table());
        edit.post();
        transaction.commit();
    } catch (const Error &e) {
        // Nothing half-done stays pending in the shared Items row.
        reportError(e.message());
        return false;
    }
    return true;
}

std::optional<PropertiesView> ItemProperties::load()
{
    m_passwordChanged = false;
    if (m_record.ID <= 0)
        return std::nullopt; // the root and the bin have no row
    PropertiesView view;
    try {
        engine::Table &t = itemRow();
        view.title = t.text(titleColumn);
        view.comment = t.isNull(commentColumn) ? QString() : decodeText(t.blob(commentColumn));
        view.creationDate = creationDateText(t.value(QStringLiteral("CreationDate")), m_texts);
        if (!t.text(passwordColumn).isEmpty())
            view.password = placeholder();
        view.fileName = t.text(fileNameColumn);
    } catch (const Error &e) {
        reportError(e.message());
        return std::nullopt;
    }
    m_loadedComment = view.comment;
    m_record.FileName = view.fileName;
    return view;
}

bool ItemProperties::accept(const QString &title, const QString &comment,
                            const QString &password, const QString &confirm)
{
    // What becomes of the password is decided before anything is written, so that the title
    // and the password reach the file in one write: both or, on a failure, neither.
    enum class Password { Keep, Mismatch, Write } step = Password::Keep;
    const QString typed = typedText(password);
    QString verifier;
    if (m_passwordChanged) {
        if (typed != typedText(confirm)) {
            step = Password::Mismatch; // the title is saved nevertheless
        } else if (typed != placeholder()) {
            try {
                const QString stored = itemRow().text(passwordColumn);
                // Typing the current password again changes nothing, except that a plain one
                // from an older file is replaced by its verifier.
                const bool unchanged = (typed.isEmpty() && stored.isEmpty())
                    || (passwords::isVerifier(stored) && passwords::matches(typed, stored));
                if (!unchanged) {
                    verifier = passwords::makeVerifier(typed);
                    step = Password::Write;
                }
            } catch (const Error &e) {
                reportError(e.message());
                return false;
            }
        }
    }

    const bool written = writeItemRow([&](engine::Table &t) {
        t.setText(titleColumn, title);
        // An unchanged comment is left as stored, in whatever encoding an older file used.
        if (comment != m_loadedComment) {
            if (comment.isEmpty())
                t.setNull(commentColumn);
            else
                t.setBlob(commentColumn, comment.toUtf8());
        }
        if (step == Password::Write) {
            if (verifier.isEmpty())
                t.setNull(passwordColumn);
            else
                t.setText(passwordColumn, verifier);
        }
    });
    if (!written)
        return false;
    m_record.Title = title; // the tree node shows the record's title
    m_loadedComment = comment;

    if (step == Password::Mismatch) {
        Prompts::current().message(
            m_texts.warning(),
            QStringLiteral("The passwords you typed do not match. Type the new password."),
            MessageIcon::Warning);
        return false;
    }
    if (step == Password::Write) {
        m_record.HasPassword = !typed.isEmpty();
        if (m_record.HasPassword && !m_workspace.isUnlocked(m_record, m_workspace.pageKind()))
            m_workspace.state().unlock({m_workspace.pageKind(), m_record.ID, m_record.LinkID});
    }
    return true;
}

bool ItemProperties::addAttachment()
{
    const QString path =
        Prompts::current().openFileName(QStringLiteral("Open"), m_record.FileName, fileFilter);
    if (path.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName();
    const bool written = writeItemRow([&](engine::Table &t) {
        t.loadBlobFromFile(fileColumn, path); // first: an unreadable file changes nothing
        t.setText(fileNameColumn, name);
    });
    if (!written)
        return false;
    m_record.FileName = name;
    return true;
}

bool ItemProperties::deleteAttachment()
{
    const bool written = writeItemRow([](engine::Table &t) {
        t.setText(fileNameColumn, QString());
        t.setNull(fileColumn);
    });
    if (!written)
        return false;
    m_record.FileName.clear();
    return true;
}

bool ItemProperties::saveAttachment()
{
    const QString path =
        Prompts::current().saveFileName(QStringLiteral("Save As"), m_record.FileName, fileFilter);
    if (path.isEmpty())
        return false;
    if (QString why; !outputfile::allowed(path, &why)) { // never over one of our files
        reportError(why);
        return false;
    }
    try {
        // Replaces an existing file without asking; with no attachment the file is empty.
        itemRow().saveBlobToFile(fileColumn, path);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    return true;
}

} // namespace kp
