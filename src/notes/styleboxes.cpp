#include "notes/styleboxes.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace kp::styleboxes {

QStringList fontSizes()
{
    QStringList sizes;
    for (int s : {8, 9, 10, 11})
        sizes << QString::number(s);
    for (int s = 12; s <= 28; s += 2)
        sizes << QString::number(s);
    for (int s : {36, 48, 72})
        sizes << QString::number(s);
    return sizes;
}

int matchFont(const QStringList &fonts, const QString &typed)
{
    const int exact = fonts.indexOf(typed);
    if (exact >= 0)
        return exact;
    for (int i = 0; i < fonts.size(); ++i)
        if (fonts.at(i).compare(typed, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<int> parseSize(const QString &text)
{
    // Leading blanks and a sign are taken, as the integer conversion takes them; nothing else.
    bool ok = false;
    const int value = text.trimmed().isEmpty() || text.back().isSpace() ? 0 : text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString sizeError(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString sizeText(double pointSize) { return QString::number(qRound(pointSize)); }

namespace {
// The locale's own data, not the user's overrides of it.
QLocale builtInLocale() { return QLocale(QLocale::system().name()); }
} // namespace

QString dateText(const QDateTime &now)
{
    return builtInLocale().toString(now.date(), QLocale::ShortFormat).left(80);
}

QString timeText(const QDateTime &now)
{
    // The long time format without its time zone: hours, minutes and seconds.
    const QLocale locale = builtInLocale();
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(now.time(), format.trimmed()).left(80);
}

} // namespace kp::styleboxes
