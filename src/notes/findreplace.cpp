/*
 * Searches a document with QTextDocument::find and hands each result back as a cursor, from which
 * the caller can start the next search or replacement.
 */
#include "notes/findreplace.h"

#include "notes/editblock.h"

#include <QTextCursor>

namespace kp::findreplace {

QTextDocument::FindFlags flags(const Options &options)
{
    QTextDocument::FindFlags f;
    if (options.matchCase)
        f |= QTextDocument::FindCaseSensitively;
    if (options.wholeWords)
        f |= QTextDocument::FindWholeWords;
    return f;
}

QTextCursor findNext(const QTextDocument &doc, const QString &what, const QTextCursor &from, const Options &options)
{
    if (what.isEmpty())
        return {};
    return doc.find(what, from, flags(options));
}

QTextCursor replaceNext(QTextDocument &doc, const QString &what, const QString &with, const QTextCursor &from,
                        const Options &options)
{
    if (what.isEmpty())
        return {};
    QTextCursor at = from;
    // find() starts behind a selection, so the cursor is collapsed to its start: with a match at 4
    // to 7 selected, that match itself is replaced.
    at.setPosition(from.selectionStart());
    QTextCursor found = doc.find(what, at, flags(options));
    if (found.isNull())
        return {};
    found.insertText(with);
    return found;
}

int replaceAll(QTextDocument &doc, const QString &what, const QString &with, const Options &options)
{
    if (what.isEmpty())
        return 0;
    const EditBlock edit{QTextCursor(&doc)};
    int count = 0;
    QTextCursor at(&doc);
    for (;;) {
        QTextCursor found = doc.find(what, at, flags(options));
        if (found.isNull())
            break;
        found.insertText(with);
        // insertText leaves the cursor behind the new text: replacing "a" with "aa" in "aba"
        // resumes at 2, then at 5, and counts 2.
        at = found;
        ++count;
    }
    return count;
}

} // namespace kp::findreplace
