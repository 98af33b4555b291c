// The contact card's logic without the window: the "Display as" choices, the codes, what the
// buttons open, the remembered tab and the columns.
#include "contacts/contactcard.h"

#include <gtest/gtest.h>

using namespace kp::contacts;

namespace {
// What the desktop reads from a URL: every escape undone.
QString decoded(const QUrl &url) { return QUrl::fromPercentEncoding(url.toEncoded()); }

// Builds the expected lists from UTF-8 literals, so each table row can be compared with a
// function's QStringList result directly.
QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}
} // namespace

// After the current text come "Last First", "First Last", "First Middle Last", "Last First
// Middle", first and last, and an entry appears just when all its parts are filled. So "Ann",
// "May" and no last name give only "Ann", and a middle name alone adds nothing.
TEST(DisplayAs, ChoicesFollowTheNamesInTheirOrder)
{
    struct Case {
        const char *first, *middle, *last;
        QStringList expected;
    };
    const Case cases[] = {
        {"Ann", "", "Lee", list({"Now", "Lee Ann", "Ann Lee", "Ann", "Lee"})},
        {"Ann", "May", "Lee", list({"Now", "Lee Ann", "Ann Lee", "Ann May Lee", "Lee Ann May", "Ann", "Lee"})},
        {"", "", "Lee", list({"Now", "Lee"})},
        {"", "May", "", list({"Now"})},
        {"Ann", "May", "", list({"Now", "Ann"})},
        {"", "", "", list({"Now"})},
    };
    for (const Case &c : cases) {
        // The checks share one line for all rows, so the trace is what tells which names failed.
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.middle << "/" << c.last);
        EXPECT_EQ(displayAsChoices(QStringLiteral("Now"), QString::fromUtf8(c.first), QString::fromUtf8(c.middle),
                                   QString::fromUtf8(c.last)),
                  c.expected);
    }
    // Duplicates stay, and an empty current text is still the first entry.
    EXPECT_EQ(displayAsChoices(QStringLiteral("Ann"), QStringLiteral("Ann"), {}, {}), list({"Ann", "Ann"}));
    // A null QString compares equal to "", so passing {} matches the empty first entry.
    EXPECT_EQ(displayAsChoices({}, {}, {}, QStringLiteral("Lee")), list({"", "Lee"}));
}

TEST(ContactCodes, PositionsInTheListsAndTypedText)
{
    // A code is a position in its list, and the Contacts row stores that number. Inserting,
    // removing or reordering entries would change what stored rows mean, which these sizes and
    // positions guard against.
    EXPECT_EQ(salutations().size(), 5);
    EXPECT_EQ(fieldTypes().size(), 15);
    EXPECT_EQ(codeFor(fieldTypes(), QStringLiteral("Pager")), 6);
    EXPECT_EQ(codeFor(fieldTypes(), QStringLiteral("MSN Messenger")), 14);
    EXPECT_EQ(codeFor(salutations(), QStringLiteral("Miss.")), 4);
    // No text is the valid code 0, distinct from -1 for text that the list lacks.
    EXPECT_EQ(codeFor(salutations(), QString()), 0);
    EXPECT_EQ(codeFor(salutations(), QStringLiteral("Dr.")), -1);
    EXPECT_EQ(codeFor(salutations(), QStringLiteral("mr.")), -1); // letter case counts

    // Takes a stored code and the number of entries. A code within 0 to count - 1 stays; others
    // become -1, which selects nothing in a combo box. With 3 entries the last valid code is 2, so
    // 4 gives -1.
    EXPECT_EQ(shownIndex(6, 15), 6);
    EXPECT_EQ(shownIndex(-1, 15), -1);
    EXPECT_EQ(shownIndex(4, 3), -1); // a Russian list has no "Miss."
    EXPECT_EQ(shownIndex(99, 5), -1);
}

TEST(ContactButtons, OpenTheTextExactlyAsTyped)
{
    struct Case {
        QUrl url;
        const char *expected; // as the desktop reads it back, fully decoded
    };
    const Case cases[] = {
        {mailUrl(QStringLiteral("ann@example.org")), "mailto:ann@example.org"},
        {mailUrl(QStringLiteral(" ann lee@example.org ")), "mailto: ann lee@example.org "},
        {mailUrl(QStringLiteral("ann+tag@example.org?subject=Hi there")), "mailto:ann+tag@example.org?subject=Hi there"},
        {mailUrl(QStringLiteral("Ann <ann@example.org>")), "mailto:Ann <ann@example.org>"},
        {mailUrl(QString::fromUtf8("анна@пример.рф")), "mailto:анна@пример.рф"},
        {phoneUrl(QStringLiteral("+49 (30) 1234-56")), "tel:+49 (30) 1234-56"},
        {phoneUrl(QStringLiteral(" 555 0100 ")), "tel: 555 0100 "},
        {webUrl(QStringLiteral("https://example.org/a b?x=1#top")), "https://example.org/a b?x=1#top"},
        {webUrl(QStringLiteral("http://example.org/100%")), "http://example.org/100%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // Comparing decoded text leaves open which characters get escaped, but still catches a
        // lost space, a changed "+" or a mangled lone "%".
        EXPECT_EQ(decoded(c.url), QString::fromUtf8(c.expected));
    }
    // The decoded comparison would also accept an escaped colon, so the scheme is checked on its
    // own.
    EXPECT_EQ(mailUrl(QStringLiteral("a@b")).scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(phoneUrl(QStringLiteral("1")).scheme(), QStringLiteral("tel"));
    // A bare address is read as the desktop reads a typed one.
    EXPECT_EQ(webUrl(QStringLiteral("www.example.org")).toString(), QStringLiteral("http://www.example.org"));
    // Empty text gives an empty URL, not a bare "mailto:" or "tel:".
    EXPECT_TRUE(mailUrl(QString()).isEmpty());
    EXPECT_TRUE(phoneUrl(QString()).isEmpty());
    EXPECT_TRUE(webUrl(QString()).isEmpty());
}

TEST(ContactTabs, TheRememberedTabAndItsSetting)
{
    // "View" is a second name for the Home tab. Empty, unknown or differently cased values fall
    // back to General.
    const std::pair<const char *, CardTab> read[] = {
        {"General", CardTab::General}, {"Personal", CardTab::Home}, {"View", CardTab::Home},
        {"Work", CardTab::Work},       {"", CardTab::General},      {"Note", CardTab::General},
        {"work", CardTab::General},
    };
    for (const auto &[value, tab] : read)
        EXPECT_EQ(tabFromSetting(QString::fromUtf8(value)), tab) << value;
    EXPECT_EQ(settingForTab(CardTab::General), QStringLiteral("General"));
    EXPECT_EQ(settingForTab(CardTab::Home), QStringLiteral("Personal"));
    EXPECT_EQ(settingForTab(CardTab::Work), QStringLiteral("Work"));
    // Note has no setting of its own, and its empty text reads back as General, which is why the
    // round trip below leaves it out.
    EXPECT_EQ(settingForTab(CardTab::Note), QString());
    for (CardTab tab : {CardTab::General, CardTab::Home, CardTab::Work})
        EXPECT_EQ(tabFromSetting(settingForTab(tab)), tab);
}

// The right column starts 26 past the left one's width: for 600, 283 + 26 = 309, and it ends at
// 592. A tab of 18 gives (18 - 18) / 2 - 8 = -8, so the width is not clamped at zero.
TEST(ContactColumns, TwoColumnsShareTheTabWidth)
{
    const std::tuple<int, int, int> cases[] = {
        {600, 283, 309}, // (600 - 18) / 2 - 8
        {601, 283, 309}, // integer halving
        {603, 284, 310},
        {18, -8, 18},
    };
    for (const auto &[tab, width, right] : cases) {
        EXPECT_EQ(cardColumns(tab).width, width) << tab;
        EXPECT_EQ(cardColumns(tab).rightLeft, right) << tab;
    }
}
