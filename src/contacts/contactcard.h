#pragma once
// The contact card's own logic, free of widgets: the "Display as" choices, the stored codes of
// the salutation and field-type lists, what the contact buttons ask the desktop to open, the
// remembered tab and the two-column layout.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kp::contacts {

// The "Display as" list: the box's current text, then last-first and first-last, then (with a
// middle name) first-middle-last and last-first-middle, then the first and the last name alone.
// Empty parts are never written; duplicates stay.
QStringList displayAsChoices(const QString &current, const QString &first, const QString &middle,
                             const QString &last);

// The designed lists; a stored code is the position in them (-1 for typed text).
QStringList salutations();
QStringList fieldTypes();
// The code a box stores: the position of its text in the list when the text is one of its
// entries exactly, otherwise -1.
int codeFor(const QStringList &list, const QString &text);
// The entry a stored code shows: -1 (or a code the list does not have) shows an empty box.
int shownIndex(qint64 code, qsizetype listSize);

// What a contact button opens for the field's text, exactly as typed (no trimming, no
// encoding); an empty text opens nothing (an empty URL).
QUrl phoneUrl(const QString &text);
QUrl mailUrl(const QString &text);
// A web address with a scheme is opened as it stands; one without ("www.example.org") as the
// desktop reads a typed address.
QUrl webUrl(const QString &text);
// What a contact field's button (after its empty check) and its quick command open for the
// field's text: "...Email" columns write, "...Web" columns browse, the phones dial. An empty
// text still gives "tel:" and "mailto:"; an empty web address opens nothing.
QUrl contactUrl(const QString &column, const QString &text);

// The card's tabs, in order.
enum class CardTab { General = 0, Home = 1, Work = 2, Note = 3 };
// The tab the `ActivePage` setting opens: "General", "Personal" (or "View", as older files say)
// and "Work"; anything else opens "General".
CardTab tabFromSetting(const QString &value);
// The setting for a tab: the "Note" tab is not remembered (an empty text).
QString settingForTab(CardTab tab);

// The two columns of groups on a tab of this width: each column's width, and the right
// column's left edge.
struct CardColumns {
    int width;
    int rightLeft;
};
CardColumns cardColumns(int tabWidth);

// Where a tab's two columns and the box under them go in a tab of this size: side by side as
// designed while each column gets the width it needs, otherwise the right column under the
// left one. The content may come out larger than the tab; the tab then scrolls to it.
struct CardLayout {
    QRect left, right, bottom;
    QSize content;
};
CardLayout cardLayout(QSize tab, int need, int leftHeight, int rightHeight, int bottomMin);

} // namespace kp::contacts
