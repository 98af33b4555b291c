#include "notes/linewrap.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kp::linewrap {

namespace {

// A place a line may break after: white space (paragraph ends too), a hyphen or a dash, or an
// ideograph (which breaks anywhere; the frame marks of tables are above it as well).
bool breaksAfter(QChar c)
{
    return c.isSpace() || c == u'-' || c == QChar(0x2010) || c == QChar(0x2013) || c == QChar(0x2014)
        || c.unicode() >= 0x2E80;
}

} // namespace

qsizetype longestUnbrokenRun(const QTextDocument &doc)
{
    qsizetype longest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.length() <= longest)
            continue;
        qsizetype run = 0;
        for (const QChar c : b.text()) {
            run = breaksAfter(c) ? 0 : run + 1;
            longest = qMax(longest, run);
        }
    }
    return longest;
}

QTextOption::WrapMode wrapModeFor(const QTextDocument &doc)
{
    return longestUnbrokenRun(doc) > LongestUnbrokenRun ? QTextOption::WrapAnywhere
                                                        : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

bool changeMakesLongRun(const QTextDocument &doc, int from, int added)
{
    // The last position is the document's closing paragraph mark.
    const int end = doc.characterCount() - 1;
    from = qBound(0, from, end);
    const int to = qBound(from, from + qMax(0, added), end);
    // The run the change continues, then the change itself, then what it runs on into; a
    // removal joins the runs on its two sides at from.
    qsizetype run = 0;
    for (int p = from - 1; p >= 0 && run <= LongestUnbrokenRun && !breaksAfter(doc.characterAt(p)); --p)
        ++run;
    if (to > from) {
        QTextCursor change(const_cast<QTextDocument *>(&doc));
        change.setPosition(from);
        change.setPosition(to, QTextCursor::KeepAnchor);
        for (const QChar c : change.selectedText()) {
            run = breaksAfter(c) ? 0 : run + 1;
            if (run > LongestUnbrokenRun)
                return true;
        }
    }
    for (int p = to; p < end && run <= LongestUnbrokenRun && !breaksAfter(doc.characterAt(p)); ++p)
        ++run;
    return run > LongestUnbrokenRun;
}

} // namespace kp::linewrap
