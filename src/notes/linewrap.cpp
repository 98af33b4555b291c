#include "notes/linewrap.h"

#include <QTextBlock>
#include <QTextDocument>

namespace kp::linewrap {

namespace {

// A place a line may break after: white space, a hyphen or a dash, or an ideograph (which
// breaks anywhere).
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

} // namespace kp::linewrap
