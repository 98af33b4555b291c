#pragma once
// The rules of the font and size boxes above the note editor.
#include <QString>
#include <QStringList>

#include <optional>

class QDateTime;

namespace kp::styleboxes {

// The size box's entries: 8 to 11, 12 to 28 in steps of 2, 36, 48, 72.
QStringList fontSizes();

// The entry a typed font name selects: the one equal to it ignoring letter case; -1 if none.
int matchFont(const QStringList &fonts, const QString &typed);

// The size box's text as a whole number of points; none when it is not a whole number
// ("12pt", "", "12.5").
std::optional<int> parseSize(const QString &text);

// The conversion error shown for a size box text that is not a whole number.
QString sizeError(const QString &text);

// The caret's size as the size box shows it: whole points, in decimal.
QString sizeText(double pointSize);

// Date and time inserted into a note: the locale's short date and its time format, from the
// locale's own data (the user's overrides ignored), at most 80 characters.
QString dateText(const QDateTime &now);
QString timeText(const QDateTime &now);

} // namespace kp::styleboxes
