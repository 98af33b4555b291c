// The font and size box rules and the inserted date and time.
#include "notes/styleboxes.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

using namespace kp::styleboxes;

namespace {

TEST(StyleBoxes, SizeListHoldsSixteenEntriesInOrder)
{
    // Joining the list checks values, order and count in one comparison.
    EXPECT_EQ(fontSizes().join(' '), QStringLiteral("8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72"));
}

// An exact match wins over an earlier one that differs in case: "ARIAL" gives 1 although entry 0
// also fits, while "arial" has no exact match and takes the first loose one, 0. Names must match
// whole, so "Arial Black" gives -1.
TEST(StyleBoxes, FontNamesMatchIgnoringCaseExactFirst)
{
    const QStringList fonts{QStringLiteral("Arial"), QStringLiteral("ARIAL"), QStringLiteral("Verdana")};
    EXPECT_EQ(matchFont(fonts, QStringLiteral("ARIAL")), 1);
    EXPECT_EQ(matchFont(fonts, QStringLiteral("arial")), 0);
    EXPECT_EQ(matchFont(fonts, QStringLiteral("verdana")), 2);
    EXPECT_EQ(matchFont(fonts, QStringLiteral("Arial Black")), -1);
    EXPECT_EQ(matchFont(fonts, QStringLiteral("")), -1);
}

TEST(StyleBoxes, OnlyWholeNumbersAreSizes)
{
    // Leading space and a plus sign are accepted, but anything after the digits is refused, even a
    // space.
    const struct { const char *text; std::optional<int> size; } cases[] = {
        {"12", 12}, {" 14", 14}, {"+9", 9}, {"12pt", std::nullopt}, {"", std::nullopt},
        {"12.5", std::nullopt}, {"12 ", std::nullopt}, {"x", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(parseSize(QString::fromUtf8(c.text)), c.size) << '"' << c.text << '"';
    EXPECT_EQ(sizeError(QStringLiteral("12pt")), QStringLiteral("'12pt' is not a valid integer value"));
    // Fractions are rounded, not cut off: 11.6 shows as 12.
    EXPECT_EQ(sizeText(11.6), QStringLiteral("12"));
    EXPECT_EQ(sizeText(10), QStringLiteral("10"));
}

TEST(StyleBoxes, DateAndTimeUseTheLocalesOwnFormats)
{
    // The one-digit minute and second show whether both are padded to "05" and "07". The hour is
    // left unchecked because a 12-hour locale writes 14 as 2.
    const QDateTime at(QDate(2024, 3, 9), QTime(14, 5, 7));
    const QLocale locale(QLocale::system().name());
    EXPECT_EQ(dateText(at), locale.toString(at.date(), QLocale::ShortFormat));
    const QString time = timeText(at);
    EXPECT_TRUE(time.contains(QStringLiteral("05"))) << time.toStdString();
    EXPECT_TRUE(time.contains(QStringLiteral("07"))) << time.toStdString(); // seconds, no zone
    EXPECT_LE(time.size(), 80);
}

} // namespace
