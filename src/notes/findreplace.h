#pragma once
// Find and Replace in a note, on a document without any widget.
#include <QString>
#include <QTextDocument>

class QTextCursor;

namespace kp::findreplace {

struct Options {
    bool matchCase = false;
    bool wholeWords = false;
};
QTextDocument::FindFlags flags(const Options &options);

// The next occurrence after the cursor (after its selection), selected; null when there is none.
QTextCursor findNext(const QTextDocument &doc, const QString &what, const QTextCursor &from, const Options &options);

// Replaces the first occurrence from the start of the cursor's selection on; the cursor after
// the inserted text, or a null cursor when there was none.
QTextCursor replaceNext(QTextDocument &doc, const QString &what, const QString &with, const QTextCursor &from,
                        const Options &options);

// Replaces every occurrence in the document as one undo step; how many there were. Replaced
// text is never searched again, so a replacement containing the text ends.
int replaceAll(QTextDocument &doc, const QString &what, const QString &with, const Options &options);

} // namespace kp::findreplace
