/*
 * Turns the texts and sizes a contact card holds into what it shows, stores or opens. The
 * functions keep no state: each result depends on the arguments alone, so they can be called in
 * any order. Two pairs mirror each other: codeFor() makes the number that shownIndex() later
 * checks against a list, and settingForTab() writes what tabFromSetting() reads. The layout works
 * in pixels from the tab's top left corner, and cardLayout() builds on the widths of
 * cardColumns().
 */
#include "contacts/contactcard.h"

namespace kp::contacts {

namespace {
QString joined(std::initializer_list<QString> parts)
{
    QStringList present;
    for (const QString &p : parts)
        if (!p.isEmpty())
            present << p;
    return present.join(QLatin1Char(' '));
}
} // namespace

QStringList displayAsChoices(const QString &current, const QString &first, const QString &middle,
                             const QString &last)
{
    QStringList list{current};
    if (!first.isEmpty() && !last.isEmpty()) {
        // The order is relied on by position: the CSV import takes entry 2 as its title. "Ann" and
        // "Lee" with no middle name give current, "Lee Ann", "Ann Lee", "Ann", "Lee".
        list << joined({last, first}) << joined({first, last});
        if (!middle.isEmpty())
            list << joined({first, middle, last}) << joined({last, first, middle});
    }
    if (!first.isEmpty())
        list << first;
    if (!last.isEmpty())
        list << last;
    return list;
}

QStringList salutations()
{
    // The empty entry holds position 0, so an empty box stores 0 and not -1. Codes are positions,
    // so new entries may only go at the end.
    return {QString(), QStringLiteral("Mr."), QStringLiteral("Mrs."), QStringLiteral("Ms."),
            QStringLiteral("Miss.")};
}

QStringList fieldTypes()
{
    return {QString(),
            QStringLiteral("Phone 2"),
            QStringLiteral("Mobile 2"),
            QStringLiteral("Fax 2"),
            QStringLiteral("E-mail 2"),
            QStringLiteral("Web 2"),
            QStringLiteral("Pager"),
            QStringLiteral("Radio-telephone"),
            QStringLiteral("Car-phone"),
            QStringLiteral("ISDN Phone"),
            QStringLiteral("Telex"),
            QStringLiteral("IP Phone"),
            QStringLiteral("ICQ"),
            QStringLiteral("AOL Messenger"),
            QStringLiteral("MSN Messenger")};
}

int codeFor(const QStringList &list, const QString &text)
{
    return int(list.indexOf(text));
}

int shownIndex(qint64 code, qsizetype listSize)
{
    // The range is checked in 64 bits before the cast, so a huge stored code cannot wrap round to
    // a valid entry.
    return code >= 0 && code < listSize ? int(code) : -1;
}

QUrl phoneUrl(const QString &text)
{
    return text.isEmpty() ? QUrl() : QUrl(QStringLiteral("tel:") + text, QUrl::TolerantMode);
}

QUrl mailUrl(const QString &text)
{
    return text.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:") + text, QUrl::TolerantMode);
}

QUrl webUrl(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::TolerantMode);
    return url.scheme().isEmpty() ? QUrl::fromUserInput(text) : url;
}

QUrl contactUrl(const QString &column, const QString &text)
{
    if (column.endsWith(QLatin1String("Email")))
        return QUrl(QStringLiteral("mailto:") + text, QUrl::TolerantMode);
    if (column.endsWith(QLatin1String("Web")))
        return webUrl(text);
    return QUrl(QStringLiteral("tel:") + text, QUrl::TolerantMode);
}

CardTab tabFromSetting(const QString &value)
{
    if (value == QLatin1String("Personal") || value == QLatin1String("View"))
        return CardTab::Home;
    if (value == QLatin1String("Work"))
        return CardTab::Work;
    return CardTab::General;
}

QString settingForTab(CardTab tab)
{
    switch (tab) {
    case CardTab::General: return QStringLiteral("General");
    case CardTab::Home: return QStringLiteral("Personal");
    case CardTab::Work: return QStringLiteral("Work");
    case CardTab::Note: break;
    }
    return {};
}

CardColumns cardColumns(int tabWidth)
{
    // Leaves 8 at each side and 18 between the columns. A tab 418 wide gives columns of 192, the
    // right one starting at 218 and ending at 410. An odd width loses one pixel to the division.
    const int width = (tabWidth - 18) / 2 - 8;
    return {width, width + 26};
}

CardLayout cardLayout(QSize tab, int need, int leftHeight, int rightHeight, int bottomMin)
{
    constexpr int margin = 8;
    CardLayout l;
    const CardColumns columns = cardColumns(tab.width());
    int below = 0;
    int width = tab.width();
    if (columns.width >= need) {
        const int height = qMax(leftHeight, rightHeight);
        l.left = QRect(margin, margin, columns.width, height);
        l.right = QRect(columns.rightLeft, margin, columns.width, height);
        below = margin + height + margin;
    } else {
        // The column never goes below need, even when that makes the content wider than the tab.
        const int column = qMax(tab.width() - 2 * margin, need);
        l.left = QRect(margin, margin, column, leftHeight);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a left column 100
        // high ends at row 107, and the right one starts at 116.
        l.right = QRect(margin, l.left.bottom() + 1 + margin, column, rightHeight);
        below = l.right.bottom() + 1 + margin;
        width = column + 2 * margin;
    }
    // The box takes the height left over, but at least bottomMin. With side-by-side columns 100
    // high in a tab 400 high, below is 116 and the box 276, so the content is exactly 400.
    const int bottom = qMax(tab.height() - below - margin, bottomMin);
    l.bottom = QRect(margin, below, width - 2 * margin, bottom);
    l.content = QSize(width, below + bottom + margin);
    return l;
}

} // namespace kp::contacts
