// Which documents show wrapped anywhere: those with a long stretch of text that has no place
// to break; prose, however long, and ideographs keep breaking at words.
#include "notes/linewrap.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kp;

namespace {

TEST(LineWrap, OnlyALongStretchWithoutABreakWrapsAnywhere)
{
    const qsizetype limit = linewrap::LongestUnbrokenRun;
    const QString prose = QStringLiteral("a few words ").repeated(20000);
    const struct {
        const char *name;
        QString text;
        qsizetype run;
        QTextOption::WrapMode mode;
    } cases[] = {
        {"empty", QString(), 0, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"long prose", prose, 5, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"ideographs", QString(limit * 3, QChar(0x4E00)), 0, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"hyphens", QStringLiteral("abc-").repeated(limit), 3, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"just short enough", QString(limit, QLatin1Char('x')), limit, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"one too long", QString(limit + 1, QLatin1Char('x')), limit + 1, QTextOption::WrapAnywhere},
        {"after prose on its line", prose + QString(limit * 2, QLatin1Char('x')), limit * 2, QTextOption::WrapAnywhere},
        {"in a later paragraph", QStringLiteral("short\n") + QString(limit * 4, QLatin1Char('y')) + QStringLiteral("\nend"),
         limit * 4, QTextOption::WrapAnywhere},
        {"broken by a tab", QString(limit, QLatin1Char('x')) + QLatin1Char('\t') + QString(limit, QLatin1Char('x')), limit,
         QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        EXPECT_EQ(linewrap::longestUnbrokenRun(doc), c.run) << c.name;
        EXPECT_EQ(linewrap::wrapModeFor(doc), c.mode) << c.name;
    }
}

} // namespace
